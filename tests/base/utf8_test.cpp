// The UTF-8 codec: which byte sequences are one code point, and what a code point encodes to.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, DecodesOnlyWellFormedShortestSequences) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t length;  // 0: not a code point
        char32_t point;
    };
    // NUL is built by length because a literal would end before it. The bytes C0 AF and E0 80 AF
    // would both spell '/', and F0 8F BF BF would spell 0xFFFF, all of which have shorter forms.
    // The last case splits its literal because "\xC3A" would be read as one hex escape.
    const std::vector<Case> cases = {
        {"ASCII", "A", 1, U'A'},
        {"NUL", std::string(1, '\0'), 1, 0},
        {"two bytes", "\xC3\xA9", 2, 0xE9},
        {"largest of two", "\xDF\xBF", 2, 0x7FF},
        {"three bytes", "\xE4\xB8\xAD", 3, 0x4E2D},
        {"just below the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        {"just above the surrogates", "\xEE\x80\x80", 3, 0xE000},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"a lone continuation byte", "\x80", 0, 0},
        {"overlong two bytes (C0)", "\xC0\xAF", 0, 0},
        {"overlong two bytes (C1)", "\xC1\xBF", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
        {"a high surrogate", "\xED\xA0\x80", 0, 0},
        {"a low surrogate", "\xED\xBF\xBF", 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"an F5 lead", "\xF5\x80\x80\x80", 0, 0},
        {"an FF byte", "\xFF", 0, 0},
        {"cut after the lead", "\xE4", 0, 0},
        {"cut inside", "\xF0\x9F\x98", 0, 0},
        {"a lead instead of a continuation", "\xE4\xC3\xA9", 0, 0},
        {"ASCII instead of a continuation",
         "\xC3"
         "A",
         0, 0},
    };
    for (const Case& c : cases) {
        // No case expects this value, so finding it afterwards proves that a refused sequence
        // leaves the output untouched.
        char32_t point = 0x12345;
        EXPECT_EQ(DecodeUtf8At(c.bytes, 0, &point), c.length) << c.what;
        EXPECT_EQ(point, c.length == 0 ? 0x12345 : c.point) << c.what;
    }
}

TEST(Utf8, DecodesAtAPositionAndNeverReadsPastTheEnd) {
    // The view ends inside the sequence even though the bytes behind it would complete it.
    const std::string bytes = "x\xE4\xB8\xAD";
    char32_t point = 0;
    // The result is the length of the sequence, 3, not the position after it, which would be 4.
    EXPECT_EQ(DecodeUtf8At(bytes, 1, &point), 3u);
    EXPECT_EQ(point, 0x4E2Du);
    EXPECT_EQ(DecodeUtf8At(std::string_view(bytes).substr(0, 3), 1, &point), 0u);
}

TEST(Utf8, EncodesScalarValuesAndReplacesTheRest) {
    struct Case {
        char32_t point;
        std::string bytes;
    };
    // The valid pairs stand where the encoding grows by a byte: 0x7F and 0x80, 0x7FF and 0x800,
    // 0xFFFF and 0x10000. Surrogates and values above 0x10FFFF become EF BF BD, which is U+FFFD.
    const std::vector<Case> cases = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // Text already in the string shows that AppendUtf8 adds to it instead of replacing it.
        std::string out = "<";
        AppendUtf8(out, c.point);
        // The cast makes a failure print the code point as a hexadecimal number.
        EXPECT_EQ(out, "<" + c.bytes) << std::hex << static_cast<uint32_t>(c.point);
    }
}

}  // namespace
