#include "panekit/draw/lower_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace panekit {

namespace {

struct LowerRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::uint8_t stride;
};

constexpr LowerRun lowerRuns[] = {
#include "panekit/draw/lower_case_table.inc"
};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at text[i] with its code point, or 0 when the
// bytes there do not form one. Overlong forms and surrogates are not valid: lowering
// re-encodes the code point, which must give back the same bytes for an unchanged one.
std::size_t decodeAt(const std::string& text, std::size_t i, char32_t& out) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t len = lead < 0x80         ? 1
                            : (lead >> 5) == 6  ? 2
                            : (lead >> 4) == 14 ? 3
                            : (lead >> 3) == 30 ? 4
                                                : 0;
    if (len == 0 || i + len > text.size()) return 0;
    char32_t c = len == 1 ? lead : lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallestOfLength[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return len;
}

}  // namespace

char32_t LowerCodePoint(char32_t ch) {
    if (ch < 0x80) return ch >= U'A' && ch <= U'Z' ? ch + 32 : ch;
    // The last run that starts at or before ch.
    const auto after =
        std::upper_bound(std::begin(lowerRuns), std::end(lowerRuns), ch,
                         [](char32_t c, const LowerRun& run) { return c < run.first; });
    if (after == std::begin(lowerRuns)) return ch;
    const LowerRun& run = *std::prev(after);
    if (ch > run.last || (ch - run.first) % run.stride != 0) return ch;
    return static_cast<char32_t>(static_cast<std::int32_t>(ch) + run.delta);
}

std::string LowerText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t len = decodeAt(text, i, c);
        if (len == 0) {
            out += text[i++];
            continue;
        }
        appendUtf8(out, LowerCodePoint(c));
        i += len;
    }
    return out;
}

bool EqualFold(const std::string& a, const std::string& b) { return LowerText(a) == LowerText(b); }

}  // namespace panekit
