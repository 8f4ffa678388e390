#include "installer/engine/crc32.h"

#include <immintrin.h>
#include <libdeflate.h>

#include <cstring>

namespace {

// Below this, setting up the wide registers costs more than it saves.
constexpr size_t WIDE_FROM = 512;

// Carrying a 128-bit lane of the message forward by F bits is two carry-less products: its
// first 8 bytes by x^(F+32) mod P and its last 8 by x^(F-32) mod P, both bit-reflected and
// shifted left by one, as the reflected CRC needs. P is the CRC-32 polynomial 0x104C11DB7.
struct FoldConstants {
    uint64_t first;
    uint64_t last;
};
constexpr FoldConstants FOLD_128{0x1751997d0, 0x0ccaa009e};
constexpr FoldConstants FOLD_256{0x0f1da05aa, 0x15a546366};
constexpr FoldConstants FOLD_384{0x03db1ecdc, 0x174359406};
constexpr FoldConstants FOLD_512{0x154442bd4, 0x1c6e41596};
constexpr FoldConstants FOLD_2048{0x11542778a, 0x1322d1430};

#define WIDE_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul")))

WIDE_TARGET inline __m512i Broadcast(FoldConstants k) {
    const auto first = static_cast<long long>(k.first);
    const auto last = static_cast<long long>(k.last);
    return _mm512_set_epi64(last, first, last, first, last, first, last, first);
}

// Each lane of x carried forward, plus the data it lands on.
WIDE_TARGET inline __m512i Fold(__m512i x, __m512i k, __m512i data) {
    const __m512i first = _mm512_clmulepi64_epi128(x, k, 0x00);
    const __m512i last = _mm512_clmulepi64_epi128(x, k, 0x11);
    return _mm512_ternarylogic_epi64(first, last, data, 0x96);  // three-way xor
}

WIDE_TARGET inline __m128i Fold(__m128i x, FoldConstants k, __m128i data) {
    const __m128i kk =
        _mm_set_epi64x(static_cast<long long>(k.last), static_cast<long long>(k.first));
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, kk, 0x00), _mm_clmulepi64_si128(x, kk, 0x11)), data);
}

WIDE_TARGET inline __m512i Load(const uint8_t* p) { return _mm512_loadu_si512(p); }

}  // namespace

// The message is folded, 64 bytes per register, into 16 bytes whose CRC (started from a zero
// register) is the message's; the last of it, and the bytes that make no full lane, go
// through libdeflate.
WIDE_TARGET uint32_t Crc32Wide(uint32_t crc, const uint8_t* p, size_t len) {
    const uint8_t* end = p + len;
    // The starting register is the same as xoring it into the first four bytes.
    __m512i x = _mm512_xor_si512(Load(p), _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, static_cast<int>(~crc)));
    p += 64;
    if (end - p >= 192) {
        // Four registers side by side, so that the products of one overlap the others'.
        const __m512i k2048 = Broadcast(FOLD_2048);
        const __m512i k512 = Broadcast(FOLD_512);
        __m512i y = Load(p);
        __m512i z = Load(p + 64);
        __m512i w = Load(p + 128);
        p += 192;
        while (end - p >= 256) {
            x = Fold(x, k2048, Load(p));
            y = Fold(y, k2048, Load(p + 64));
            z = Fold(z, k2048, Load(p + 128));
            w = Fold(w, k2048, Load(p + 192));
            p += 256;
        }
        x = Fold(Fold(Fold(x, k512, y), k512, z), k512, w);
    }
    const __m512i k512 = Broadcast(FOLD_512);
    while (end - p >= 64) {
        x = Fold(x, k512, Load(p));
        p += 64;
    }
    // Down to one lane: the first three carried onto the last.
    alignas(64) __m128i lanes[4];
    _mm512_store_si512(lanes, x);
    __m128i lane = Fold(lanes[0], FOLD_384, lanes[3]);
    lane = Fold(lanes[1], FOLD_256, lane);
    lane = Fold(lanes[2], FOLD_128, lane);
    while (end - p >= 16) {
        lane = Fold(lane, FOLD_128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
    }
    uint8_t rest[32];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), lane);
    const size_t tail = static_cast<size_t>(end - p);
    std::memcpy(rest + 16, p, tail);
    // From a zero register: libdeflate inverts what it is given and what it returns.
    return libdeflate_crc32(0xffffffff, rest, 16 + tail);
}

bool Crc32IsWide() {
    static const bool wide =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return wide;
}

uint32_t Crc32(uint32_t crc, const void* data, size_t len) {
    if (len >= WIDE_FROM && Crc32IsWide()) {
        return Crc32Wide(crc, static_cast<const uint8_t*>(data), len);
    }
    return libdeflate_crc32(crc, data, len);
}
