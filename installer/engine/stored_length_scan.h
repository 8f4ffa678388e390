// Looking for where a deflate stored block's LEN and NLEN could be: two little-endian 16-bit
// numbers, the second the complement of the first.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether p holds LEN and NLEN (p must point at 4 readable bytes).
bool StoredLengthAt(const uint8_t* p);

// The first i < n where StoredLengthAt(p + i), or n when there is none; p + n + 2 must be
// readable.
size_t FindStoredLength(const uint8_t* p, size_t n);
