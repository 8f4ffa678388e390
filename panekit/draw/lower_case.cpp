#include "panekit/draw/lower_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/utf8.h"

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
        // Overlong forms and surrogates count as invalid and are kept as bytes: re-encoding
        // an unchanged code point must give back the same bytes.
        char32_t c = 0;
        const std::size_t len = DecodeUtf8At(text, i, &c);
        if (len == 0) {
            out += text[i++];
            continue;
        }
        AppendUtf8(out, LowerCodePoint(c));
        i += len;
    }
    return out;
}

bool EqualFold(const std::string& a, const std::string& b) { return LowerText(a) == LowerText(b); }

}  // namespace panekit
