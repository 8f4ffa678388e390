// Little-endian integers read from bytes, as ZIP archives store them. p must point at
// 2, 4 or 8 readable bytes; the caller checks the bounds.
#pragma once

#include <cstdint>

uint16_t Le16(const uint8_t* p);
uint32_t Le32(const uint8_t* p);
uint64_t Le64(const uint8_t* p);
