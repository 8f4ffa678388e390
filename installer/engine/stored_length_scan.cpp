#include "installer/engine/stored_length_scan.h"

#include <emmintrin.h>

#include "base/byte_reader.h"

bool StoredLengthAt(const uint8_t* p) { return (Le16(p) ^ Le16(p + 2)) == 0xFFFF; }

// Sixteen bytes at a time: the parallel inflater looks at every byte of the megabytes
// between a piece's target and the next stored block, under the lock that every thread waits
// on for its next piece.
size_t FindStoredLength(const uint8_t* p, size_t n) {
    const __m128i allOnes = _mm_set1_epi8(-1);
    size_t i = 0;
    // Bit k of complements: p[i + k] and p[i + k + 2] are each other's complement. LEN and
    // NLEN are at i + k when bits k and k + 1 both are. Steps of 15, so that bit 15, which
    // has no partner in this step, is bit 0 of the next.
    for (; i + 16 <= n; i += 15) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2));
        const auto complements = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_xor_si128(low, high), allOnes)));
        const unsigned found = complements & (complements >> 1) & 0x7FFF;
        if (found != 0) return i + static_cast<size_t>(__builtin_ctz(found));
    }
    for (; i < n; ++i) {
        if (StoredLengthAt(p + i)) return i;
    }
    return n;
}
