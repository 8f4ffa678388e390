// CRC-32 of ZIP entries (the one zlib and libdeflate compute). On processors with 512-bit
// carry-less multiplication, long buffers are folded 256 bytes at a time, several times
// faster than libdeflate's own; everywhere else, and for short buffers, libdeflate's.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of len bytes at data, continuing from crc (0 to start).
uint32_t Crc32(uint32_t crc, const void* data, size_t len);

// Whether this processor takes the wide path.
bool Crc32IsWide();

// The wide path itself, for the tests; only where Crc32IsWide(), and len at least 64.
uint32_t Crc32Wide(uint32_t crc, const uint8_t* data, size_t len);
