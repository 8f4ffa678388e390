// Little-endian integers read from bytes, as ZIP archives store them. p must point at
// 2, 4 or 8 readable bytes; the caller checks the bounds. Inline: the deflate cut search
// reads two of them at every byte it looks at.
#pragma once

#include <cstdint>

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t Le32(const uint8_t* p) {
    return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16;
}

inline uint64_t Le64(const uint8_t* p) {
    return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}
