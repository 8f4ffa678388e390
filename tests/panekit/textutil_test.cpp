/*
 * Checks the text helpers that work on UTF-8 strings and on strings with colour tags such as
 * <t:red>. Widths and positions are counted in code points, and a well-formed tag counts for
 * nothing. One table type, AlignCase, feeds two parameterised suites, for plain and for tagged
 * alignment. Slicing and tagged alignment write the colours in force again at the start of what
 * they keep, so a piece can be drawn on its own.
 */
#include "panekit/draw/textutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace panekit {
namespace {

// The sample has sequences of one, two, three and four bytes, ten bytes in all, which must count
// as 4 and survive the round trip unchanged.
TEST(Utf8, DecodesAndEncodesEveryLength) {
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a é 中 😀
    EXPECT_EQ(DecodeUtf8(text), (std::u32string{U'a', U'\u00E9', U'\u4E2D', U'\U0001F600'}));
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
    EXPECT_EQ(RuneCount(text), 4);
}

// Decoding resumes at the very next byte after a bad one, so the z after a stray 0x80 survives.
// RuneCount must agree with the decoder on malformed input: two bad bytes count as 2.
TEST(Utf8, TurnsEachBadByteIntoOneReplacementCharacter) {
    // a lone continuation byte, a truncated sequence, an overlong "/", a surrogate
    EXPECT_EQ(DecodeUtf8("\x80z"), (std::u32string{0xFFFD, U'z'}));
    EXPECT_EQ(DecodeUtf8("\xE4\xB8"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(RuneCount("\xE4\xB8"), 2);
}

// The test is by script, not by block: U+2E80 is Han, while U+2E9A, an unassigned gap in the same
// radicals block, is not. U+2A6E0 lies just past extension B, before extension C starts at
// U+2A700.
TEST(IsHan, CoversTheHanScriptOnly) {
    for (char32_t han : {U'\u4E2D', U'\u6587', U'\u3400', U'\u9FFF', U'\u3005', U'\uF900',
                         U'\U00020000', U'\U0002A700', U'\U00030000', U'\u2E80', U'\u2F00'}) {
        // The cast makes the failure message show the code point as a hex number; C++20 deletes
        // the stream operator for char32_t on narrow streams.
        EXPECT_TRUE(IsHan(han)) << std::hex << uint32_t(han);
    }
    for (char32_t other : {U'a', U'\u00E9', U'\u3042' /* hiragana */, U'\uAC00' /* hangul */,
                           U'\u3000', U'\uFF21', U'\U0001F600', U'\u2E9A', U'\U0002A6E0'}) {
        EXPECT_FALSE(IsHan(other)) << std::hex << uint32_t(other);
    }
}

// Text that merely resembles a tag stays: a capital T, an unknown letter, a missing colon or a
// missing ">". In "<<t:red>x" the first "<" is text and the tag starts at the second. A line feed
// inside a tag goes with it, but one outside is kept.
TEST(UnColorizeText, RemovesExactlyTheTagsTheParserAccepts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"<t:red>ab<b:blue>c<f:>d<c:white bold>e", "abcde"},
        {"<T:red>x", "<T:red>x"},
        {"<x:red>x", "<x:red>x"},
        {"<t red>x", "<t red>x"},
        {"ab<t:red", "ab<t:red"},
        {"<<t:red>x", "<x"},
        {"a<t:red\nblue>b\nc", "ab\nc"},
        {"h\xC3\xA9<t:red>\xE4\xB8\xAD", "h\xC3\xA9\xE4\xB8\xAD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UnColorizeText(in), out) << in;
}

// A limit of 0 gives an empty string and -1 means no limit. Cutting "héllo" at 2 keeps three
// bytes, because é takes two.
TEST(CutText, CountsCodePoints) {
    EXPECT_EQ(CutText("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(CutText("\xE4\xB8\xAD\xE6\x96\x87x", 2), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(CutText("abc", 0), "");
    EXPECT_EQ(CutText("abc", -1), "abc");
    EXPECT_EQ(CutText("abc", 3), "abc");
    EXPECT_EQ(CutText("abc", 10), "abc");
    EXPECT_EQ(CutText("", 2), "");
}

// One row for either alignment suite: the input text, the width to fit, and the expected pair of
// shift and remaining text.
struct AlignCase {
    std::string text;
    int width;
    Align align;
    // Number of cells to skip before the text; 0 once the text fills the width.
    int shift;
    std::string out;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name a failing case.
// The cast prints the alignment as a number, which also works for a value like Align(7).
void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << "'" << c.text << "' width " << c.width << " align " << int64_t(c.align);
}

class AlignTextTest : public ::testing::TestWithParam<AlignCase> {};

// The free room is the width minus the code points: "ab" in 7 leaves 5, so right shifts by 5 and
// centre by 5 / 2 = 2. Text that is too long loses its end whatever the alignment, and Align(7)
// behaves like left.
TEST_P(AlignTextTest, ShiftsOrCuts) {
    const auto& c = GetParam();
    EXPECT_EQ(AlignText(c.text, c.width, c.align), std::make_pair(c.shift, c.out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignTextTest,
    ::testing::Values(AlignCase{"ab", 7, AlignCenter, 2, "ab"},
                      AlignCase{"ab", 7, AlignRight, 5, "ab"},
                      AlignCase{"ab", 7, AlignLeft, 0, "ab"}, AlignCase{"ab", 7, Align(7), 0, "ab"},
                      AlignCase{"ab", 2, AlignRight, 0, "ab"},
                      AlignCase{"abcdef", 4, AlignRight, 0, "abcd"},
                      AlignCase{"abcdef", 4, AlignCenter, 0, "abcd"},
                      // code points, not bytes: "héé" is 3 cells, 5 bytes
                      AlignCase{"h\xC3\xA9\xC3\xA9", 5, AlignRight, 2, "h\xC3\xA9\xC3\xA9"},
                      AlignCase{"h\xC3\xA9\xC3\xA9", 2, AlignLeft, 0, "h\xC3\xA9"},
                      AlignCase{"abc", 0, AlignLeft, 0, ""}));

class AlignColorizedTextTest : public ::testing::TestWithParam<AlignCase> {};

// Unlike AlignText, the alignment picks which part of a long text survives. With "abcdef" in 4
// cells, right keeps "cdef", left keeps "abcd" and centre drops (6 - 4) / 2 = 1 character from the
// front to give "bcde".
TEST_P(AlignColorizedTextTest, KeepsTheColoursOfTheVisiblePart) {
    const auto& c = GetParam();
    EXPECT_EQ(AlignColorizedText(c.text, c.width, c.align), std::make_pair(c.shift, c.out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignColorizedTextTest,
    ::testing::Values(
        AlignCase{"<t:red>abcdef", 4, AlignRight, 0, "<t:red>cdef"},
        AlignCase{"<t:red>abcdef", 4, AlignLeft, 0, "<t:red>abcd"},
        AlignCase{"<t:red>abcdef", 4, AlignCenter, 0, "<t:red>bcde"},
        AlignCase{"<t:red>ab", 5, AlignRight, 3, "<t:red>ab"},
        AlignCase{"<t:red>ab", 5, AlignCenter, 1, "<t:red>ab"},
        AlignCase{"<t:red>abcd", 4, AlignRight, 0, "<t:red>abcd"},
        AlignCase{"ab<t:red>cdef", 3, AlignLeft, 0, "ab<t:red>c"},
        AlignCase{"a<t:blue>bcd", 3, AlignLeft, 0, "a<t:blue>bc"},
        // tags before the window collapse into one text and one back tag
        AlignCase{"<t:red>a<b:green>b<t:blue>cdef", 2, AlignRight, 0, "<t:blue><b:green>ef"},
        // a reset inside the window comes out as an explicit black
        AlignCase{"<t:red>abc<t:>def", 4, AlignRight, 0, "<t:red>c<t:black>def"},
        // a reset before the window is spelled as black too
        AlignCase{"<b:red>ab<b:>cdef", 2, AlignRight, 0, "<b:black>ef"},
        // tags after the last visible character are dropped
        AlignCase{"abcd<t:red>e", 3, AlignLeft, 0, "abc"},
        // line feeds are neither counted nor kept
        AlignCase{"ab\ncdef", 3, AlignLeft, 0, "abc"},
        // code points, not bytes
        AlignCase{"<t:red>h\xC3\xA9\xE4\xB8\xAD!", 2, AlignRight, 0, "<t:red>\xE4\xB8\xAD!"},
        // broken tags are text
        AlignCase{"<t red>", 3, AlignLeft, 0, "<t "}));

// The range includes its start and excludes its end, so 2 to 5 takes c, d and e. An end of -1
// means up to the end of the text, and a negative start counts as 0.
TEST(SliceColorized, CutsOutPrintablePositionsWithTheirColours) {
    const std::string text = "<t:red>abc<t:blue>def";
    EXPECT_EQ(SliceColorized(text, 2, 5), "<t:red>c<t:blue>de");
    EXPECT_EQ(SliceColorized(text, 0, -1), "<t:red>abc<t:blue>def");
    EXPECT_EQ(SliceColorized(text, 0, 3), "<t:red>abc");
    EXPECT_EQ(SliceColorized(text, 4, -1), "<t:blue>ef");
    EXPECT_EQ(SliceColorized(text, -5, 1), "<t:red>a");
    // An empty range gives no tags either, although a colour is in force at that position.
    EXPECT_EQ(SliceColorized(text, 3, 3), "");
    EXPECT_EQ(SliceColorized(text, 10, -1), "");
    EXPECT_EQ(SliceColorized("", 0, 5), "");
}

TEST(SliceColorized, RespellsTagsAndTurnsResetsIntoBlack) {
    EXPECT_EQ(SliceColorized("<b:blue>ab<t:red+bold>c<t:>d", 1, -1),
              "<b:blue>b<t:red bold>c<t:black>d");
    // Green replaces red before position 1, so red never appears in the result, and the text tag
    // is written ahead of the back tag whatever their order in the input.
    EXPECT_EQ(SliceColorized("<t:red>a<b:cyan><t:green>bc", 1, 3), "<t:green><b:cyan>bc");
    // only the colours: no tag before the first character unless one was given
    EXPECT_EQ(SliceColorized("abc", 1, 2), "b");
}

TEST(SliceColorized, ShortensATitleToKVisibleCharacters) {
    const std::string title = "<t:white>Install \xE4\xB8\xAD<t:red>ation";
    // "Install 中" is nine visible characters, so the slice ends before the red tag and the
    // appended dots stay white.
    EXPECT_EQ(SliceColorized(title, 0, 9) + "...", "<t:white>Install \xE4\xB8\xAD...");
    EXPECT_EQ(UnColorizeText(SliceColorized(title, 0, 5)), "Insta");
}

}  // namespace
}  // namespace panekit
