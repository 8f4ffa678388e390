// Decoding tables for the canonical Huffman codes of deflate. A table is looked up with the
// next input bits (least significant first, as deflate packs them) and gives one entry that
// says what the code at the start of those bits decodes to and how many bits it takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace huffman {

// An entry. Bits 0-7: the input bits the symbol takes, its code and the extra bits after it;
// bits 8-11: the code's length alone (the extra bits are the ones between the two); bits
// 16-30: the value (a literal, a length or distance base, or a subtable's start); one flag for
// the kind. A subtable pointer holds the subtable's index bits in bits 8-11 and its start in
// the value. Lengths and distances carry no flag: they are what is left.
constexpr uint32_t SUBTABLE = 1u << 12;
constexpr uint32_t END_OF_BLOCK = 1u << 13;
constexpr uint32_t INVALID = 1u << 14;
constexpr uint32_t EXCEPTIONAL = SUBTABLE | END_OF_BLOCK | INVALID;
constexpr uint32_t LITERAL = 1u << 31;

constexpr unsigned MAX_CODE_LEN = 15;
// The most index bits a main table may have, and the most symbols a code may have.
constexpr unsigned MAX_TABLE_BITS = 11;
constexpr unsigned MAX_SYMBOLS = 288;

// What a symbol decodes to, without its code's length: flags, value and extra bits.
constexpr uint32_t Symbol(uint32_t flags, uint32_t value, unsigned extra = 0) {
    return flags | value << 16 | extra;
}
inline unsigned TotalBits(uint32_t e) { return e & 0xff; }
inline unsigned CodeLen(uint32_t e) { return (e >> 8) & 0xf; }
inline uint32_t Value(uint32_t e) { return (e >> 16) & 0x7fff; }
// The value plus the extra bits that follow the code in bits.
inline size_t ValueWithExtra(uint32_t e, uint64_t bits) {
    return Value(e) + ((bits & ((uint64_t{1} << TotalBits(e)) - 1)) >> CodeLen(e));
}

// The entries a table may need: a main table and at most one subtable of
// 2^(MAX_CODE_LEN - tableBits) entries per symbol.
constexpr size_t TableSize(unsigned tableBits, unsigned symbols) {
    return (size_t{1} << tableBits) + symbols * (size_t{1} << (MAX_CODE_LEN - tableBits));
}

// What symbol number s decodes to, as Symbol gives it.
using SymbolMap = uint32_t (*)(unsigned s);

// Builds the table for the canonical code in which symbol s has a code of lens[s] bits (0 for
// none, at most MAX_CODE_LEN), for n symbols (at most MAX_SYMBOLS): a main table indexed by
// the next tableBits bits (at most MAX_TABLE_BITS), and subtables for longer codes, indexed
// by the bits after those. table holds TableSize(tableBits, n) entries. An over-subscribed
// code is refused (false); an incomplete one leaves its unused bit patterns INVALID.
bool BuildTable(const uint8_t* lens, unsigned n, unsigned tableBits, SymbolMap symbol,
                uint32_t* table);

// The entry for the code at the start of bits; a long code's entry comes from its subtable.
inline uint32_t Lookup(const uint32_t* table, uint64_t bits, unsigned tableBits) {
    uint32_t e = table[bits & ((1u << tableBits) - 1)];
    if (e & SUBTABLE) e = table[Value(e) + ((bits >> tableBits) & ((1u << CodeLen(e)) - 1))];
    return e;
}

}  // namespace huffman
