// The Huffman table builder: for complete, incomplete and over-subscribed codes, with codes
// up to 15 bits long in the main table and in subtables, every bit pattern looks up the
// symbol whose canonical code begins it (with the entry's lengths, value and flags), or an
// invalid entry where no code does.
#include "installer/engine/huffman_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace huffman;

namespace {

constexpr unsigned PATTERNS = 1u << MAX_CODE_LEN;

// A value, extra bits and a flag that differ from symbol to symbol.
uint32_t TestSymbol(unsigned s) { return Symbol(s % 2 == 0 ? LITERAL : 0, 1000 + s, s % 4); }
unsigned TestExtra(unsigned s) { return s % 4; }

// Deflate's canonical codes: shorter codes first, and within a length in symbol order.
std::vector<unsigned> CanonicalCodes(const std::vector<uint8_t>& lens) {
    unsigned count[MAX_CODE_LEN + 1] = {};
    for (uint8_t len : lens) ++count[len];
    count[0] = 0;
    unsigned next[MAX_CODE_LEN + 1] = {};
    for (unsigned len = 1, code = 0; len <= MAX_CODE_LEN; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<unsigned> codes(lens.size());
    for (size_t s = 0; s < lens.size(); ++s) codes[s] = lens[s] ? next[lens[s]]++ : 0;
    return codes;
}

// The symbol whose code the stream bits begin with (first bit sent in bit 0), or -1.
int SymbolAt(const std::vector<uint8_t>& lens, const std::vector<unsigned>& codes, uint64_t bits) {
    for (size_t s = 0; s < lens.size(); ++s) {
        bool match = lens[s] > 0;
        for (unsigned i = 0; match && i < lens[s]; ++i) {
            match = ((bits >> i) & 1) == ((codes[s] >> (lens[s] - 1 - i)) & 1);
        }
        if (match) return static_cast<int>(s);
    }
    return -1;
}

// What is wrong with the entry Lookup gives for bits; empty when nothing is.
std::string EntryFault(const std::vector<uint8_t>& lens, const std::vector<unsigned>& codes,
                       const uint32_t* table, unsigned tableBits, uint64_t bits) {
    const uint32_t e = Lookup(table, bits, tableBits);
    const int s = SymbolAt(lens, codes, bits);
    std::ostringstream fault;
    if (s < 0) {
        if (!(e & INVALID)) fault << "no code, yet the entry is not invalid";
        return fault.str();
    }
    const unsigned len = lens[s];
    const unsigned extra = TestExtra(s);
    const size_t extraValue = (bits >> len) & ((1u << extra) - 1);
    if (e & (SUBTABLE | INVALID | END_OF_BLOCK)) fault << "flags " << std::hex << e << std::dec;
    if (CodeLen(e) != len) fault << " code length " << CodeLen(e) << " for " << len;
    if (TotalBits(e) != len + extra) fault << " total bits " << TotalBits(e);
    if (Value(e) != 1000u + s) fault << " value " << Value(e) << " for symbol " << s;
    if (((e & LITERAL) != 0) != (s % 2 == 0)) fault << " literal flag";
    if (ValueWithExtra(e, bits) != 1000u + s + extraValue) fault << " value with extra bits";
    return fault.str();
}

struct CodeCase {
    const char* name;
    std::vector<uint8_t> lens;
    unsigned tableBits;
    bool built;
};

std::vector<uint8_t> Lengths(std::initializer_list<std::pair<unsigned, uint8_t>> runs) {
    std::vector<uint8_t> lens;
    for (const auto& [count, len] : runs) lens.insert(lens.end(), count, len);
    return lens;
}

// Lengths 1, 2, ..., 14 and then 15 bits: one code of each length and the longest ones,
// a complete code with two of them.
std::vector<uint8_t> EveryLength(unsigned longest = 2) {
    std::vector<uint8_t> lens;
    for (uint8_t len = 1; len <= 14; ++len) lens.push_back(len);
    lens.insert(lens.end(), longest, 15);
    return lens;
}

const CodeCase CASES[] = {
    {"complete, short codes", {3, 3, 3, 3, 3, 2, 4, 4}, 7, true},
    {"complete, 256 codes of 8 bits", Lengths({{256, 8}}), 8, true},
    {"complete, deflate's fixed literal/length code",
     Lengths({{144, 8}, {112, 9}, {24, 7}, {8, 8}}), 11, true},
    {"the fixed code with 9-bit codes in subtables", Lengths({{144, 8}, {112, 9}, {24, 7}, {8, 8}}),
     8, true},
    {"every length up to 15, one subtable of 7 bits", EveryLength(), 8, true},
    {"every length up to 15, main table of 11 bits", EveryLength(), 11, true},
    {"subtables of different widths", {2, 0, 2, 2, 4, 4, 5, 5, 5, 5}, 3, true},
    {"codes of 15 bits in 8 subtables, 288 symbols", Lengths({{127, 8}, {128, 15}, {33, 0}}), 11,
     true},
    {"incomplete: a single distance code", Lengths({{5, 0}, {1, 1}, {26, 0}}), 8, true},
    {"incomplete: no code at all", Lengths({{30, 0}}), 8, true},
    {"incomplete: one code of 15 bits", {0, 0, 15}, 8, true},
    {"incomplete: a short code and long ones left out", {1, 2, 0, 15}, 8, true},
    {"over-subscribed: three codes of 1 bit", {1, 1, 1}, 7, false},
    {"over-subscribed: five codes of 2 bits", {2, 2, 2, 2, 2}, 7, false},
    {"over-subscribed only at 15 bits", EveryLength(3), 8, false},
};

TEST(HuffmanTableTest, EveryBitPatternLooksUpTheSymbolWhoseCodeBeginsIt) {
    // Guard entries behind the promised size show a table that overruns it; in front of it,
    // they show a slot that was left as it was (they are no subtable pointer to follow).
    constexpr uint32_t GUARD = Symbol(0, 0x1234, 0xab);
    for (const CodeCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const unsigned n = static_cast<unsigned>(c.lens.size());
        const size_t size = TableSize(c.tableBits, n);
        std::vector<uint32_t> table(size + 64, GUARD);
        ASSERT_EQ(BuildTable(c.lens.data(), n, c.tableBits, TestSymbol, table.data()), c.built);
        for (size_t i = size; i < table.size(); ++i) ASSERT_EQ(table[i], GUARD) << "at " << i;
        if (!c.built) continue;
        const std::vector<unsigned> codes = CanonicalCodes(c.lens);
        size_t faults = 0;
        std::string first;
        for (uint64_t low = 0; low < PATTERNS; ++low) {
            // Bits past the longest code, where the extra bits continue.
            const uint64_t bits = low | uint64_t{0x2d} << MAX_CODE_LEN;
            const std::string fault = EntryFault(c.lens, codes, table.data(), c.tableBits, bits);
            if (fault.empty()) continue;
            if (faults++ == 0) first = "bits " + std::to_string(low) + ": " + fault;
        }
        EXPECT_EQ(faults, 0u) << first;
    }
}

// The codes of the short complete case, as sent (first bit on the left), against the
// symbols they stand for: deflate's own example of a canonical code.
TEST(HuffmanTableTest, CodesAreAssignedAsDeflateAssignsThem) {
    const uint8_t lens[] = {3, 3, 3, 3, 3, 2, 4, 4};
    const struct {
        const char* code;
        unsigned symbol;
    } expected[] = {{"010", 0}, {"011", 1}, {"100", 2},  {"101", 3},
                    {"110", 4}, {"00", 5},  {"1110", 6}, {"1111", 7}};
    std::vector<uint32_t> table(TableSize(7, 8));
    ASSERT_TRUE(BuildTable(lens, 8, 7, TestSymbol, table.data()));
    for (const auto& x : expected) {
        SCOPED_TRACE(x.code);
        uint64_t bits = 0;
        for (unsigned i = 0; x.code[i] != '\0'; ++i) bits |= uint64_t(x.code[i] - '0') << i;
        const uint32_t e = Lookup(table.data(), bits, 7);
        EXPECT_EQ(Value(e), 1000 + x.symbol);
        EXPECT_EQ(CodeLen(e), std::string(x.code).size());
    }
}

}  // namespace
