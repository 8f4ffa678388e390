#include "installer/engine/huffman_table.h"

#include <algorithm>
#include <cstring>

namespace huffman {
namespace {

// How many codes there are of each length, and the first code of each length.
struct CodeCounts {
    unsigned count[MAX_CODE_LEN + 1] = {};
    unsigned first[MAX_CODE_LEN + 1] = {};
    // Codes of the longest length that are left unused; negative when over-subscribed.
    int left = 1;
};

// The main-table slots that lead to a subtable, with each subtable's index bits and start.
struct SubtableLayout {
    uint8_t bits[1u << MAX_TABLE_BITS];
    unsigned start[1u << MAX_TABLE_BITS];
    unsigned prefixes[MAX_SYMBOLS];
    unsigned count = 0;
    unsigned size = 0;  // of the whole table, main table included
};

// The len low bits of code, in reverse order (deflate sends Huffman codes high bit first).
unsigned Reverse(unsigned code, unsigned len) {
    code = ((code & 0x5555) << 1) | ((code >> 1) & 0x5555);
    code = ((code & 0x3333) << 2) | ((code >> 2) & 0x3333);
    code = ((code & 0x0f0f) << 4) | ((code >> 4) & 0x0f0f);
    code = ((code & 0x00ff) << 8) | ((code >> 8) & 0x00ff);
    return code >> (16 - len);
}

CodeCounts CountCodes(const uint8_t* lens, unsigned n) {
    CodeCounts c;
    for (unsigned s = 0; s < n; ++s) ++c.count[lens[s]];
    c.count[0] = 0;
    for (unsigned len = 1; len <= MAX_CODE_LEN; ++len) {
        c.left = (c.left << 1) - static_cast<int>(c.count[len]);
        if (c.left < 0) return c;
    }
    for (unsigned len = 1, code = 0; len <= MAX_CODE_LEN; ++len) {
        code = (code + c.count[len - 1]) << 1;
        c.first[len] = code;
    }
    return c;
}

// Each subtable is as wide as the longest code under its prefix needs.
void PlanSubtables(const uint8_t* lens, unsigned n, unsigned tableBits, const CodeCounts& c,
                   SubtableLayout* layout) {
    const unsigned mainSize = 1u << tableBits;
    layout->size = mainSize;
    bool longCodes = false;
    for (unsigned len = tableBits + 1; len <= MAX_CODE_LEN; ++len) longCodes |= c.count[len] != 0;
    if (!longCodes) return;
    std::memset(layout->bits, 0, mainSize);
    unsigned codes[MAX_CODE_LEN + 1];
    std::memcpy(codes, c.first, sizeof codes);
    for (unsigned s = 0; s < n; ++s) {
        const unsigned len = lens[s];
        if (len <= tableBits) continue;
        const unsigned prefix = Reverse(codes[len]++, len) & (mainSize - 1);
        if (layout->bits[prefix] == 0) layout->prefixes[layout->count++] = prefix;
        layout->bits[prefix] =
            static_cast<uint8_t>(std::max(layout->bits[prefix] + 0u, len - tableBits));
    }
    for (unsigned i = 0; i < layout->count; ++i) {
        const unsigned p = layout->prefixes[i];
        layout->start[p] = layout->size;
        layout->size += 1u << layout->bits[p];
    }
}

// Puts each symbol's entry in every slot whose index begins with its code.
void FillEntries(const uint8_t* lens, unsigned n, unsigned tableBits, SymbolMap symbol,
                 CodeCounts& c, const SubtableLayout& layout, uint32_t* table) {
    const unsigned mainSize = 1u << tableBits;
    for (unsigned s = 0; s < n; ++s) {
        const unsigned len = lens[s];
        if (len == 0) continue;
        const unsigned rev = Reverse(c.first[len]++, len);
        const uint32_t e = symbol(s) + (len << 8) + len;
        if (len <= tableBits) {
            for (unsigned i = rev; i < mainSize; i += 1u << len) table[i] = e;
        } else {
            const unsigned prefix = rev & (mainSize - 1);
            uint32_t* sub = table + layout.start[prefix];
            for (unsigned i = rev >> tableBits; i < (1u << layout.bits[prefix]);
                 i += 1u << (len - tableBits)) {
                sub[i] = e;
            }
        }
    }
}

}  // namespace

bool BuildTable(const uint8_t* lens, unsigned n, unsigned tableBits, SymbolMap symbol,
                uint32_t* table) {
    CodeCounts counts = CountCodes(lens, n);
    if (counts.left < 0) return false;
    SubtableLayout layout;
    PlanSubtables(lens, n, tableBits, counts, &layout);
    // A complete code covers every slot; only an incomplete one leaves some to mark invalid.
    if (counts.left > 0) std::fill_n(table, layout.size, Symbol(INVALID, 0));
    for (unsigned i = 0; i < layout.count; ++i) {
        const unsigned p = layout.prefixes[i];
        table[p] = SUBTABLE | layout.start[p] << 16 | static_cast<unsigned>(layout.bits[p]) << 8;
    }
    FillEntries(lens, n, tableBits, symbol, counts, layout, table);
    return true;
}

}  // namespace huffman
