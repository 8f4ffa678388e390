/*
 * Checks the colour word conversions in both directions, and the parser that cuts a text with
 * inline colour tags into elements. The table rows run through parameterized tests, so a new case
 * is one more row. For the parser, parseAll drains a ColorParser into a vector and describe
 * flattens that vector into one string, which is compared with the row's expected picture. Two
 * plain tests at the end look at the elements directly, for what the picture hides: the code
 * points of non-ASCII characters and repeated calls past the end.
 */
#include "panekit/draw/colorparse.h"

#include <gtest/gtest.h>

#include <vector>

namespace panekit {
namespace {

struct WordsCase {
    const char* words;
    ColorAttr value;
};

class StringToColorTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(StringToColorTest, GivesTheValueOfTheKnownWords) {
    // The words are streamed because the generated test names carry just an index, not the failing
    // text.
    EXPECT_EQ(StringToColor(GetParam().words), GetParam().value) << GetParam().words;
}

// Flags lie above the colour numbers, so values combine bitwise: "Red + Bold" is 2 | 512 = 514.
// Two colours merge instead of one winning: red 2 and blue 5 give 7, the value of cyan. In
// "red+bold blue" the split at '+' leaves the piece "bold blue", which is no known word and adds
// nothing, hence 2.
INSTANTIATE_TEST_SUITE_P(
    Words, StringToColorTest,
    ::testing::Values(
        WordsCase{"default", 0}, WordsCase{"black", 1}, WordsCase{"red", 2}, WordsCase{"green", 3},
        WordsCase{"yellow", 4}, WordsCase{"blue", 5}, WordsCase{"magenta", 6}, WordsCase{"cyan", 7},
        WordsCase{"white", 8}, WordsCase{"bold", 512}, WordsCase{"bright", 512},
        WordsCase{"underline", 1024}, WordsCase{"underlined", 1024}, WordsCase{"reverse", 2048},
        // separators, case and blanks
        WordsCase{"Red + Bold", 514}, WordsCase{"red|blue", 7}, WordsCase{"white bold", 520},
        WordsCase{"  WHITE  ", 8}, WordsCase{"red bold underline reverse", 2 | 512 | 1024 | 2048},
        // only the first kind of separator found splits: '+' before blanks
        WordsCase{"red+bold blue", 2}, WordsCase{"red|bold blue", 2}, WordsCase{"red+", 2},
        WordsCase{"+bold", 512},
        // unknown words and empty texts are ignored
        WordsCase{"", 0}, WordsCase{"purple", 0}, WordsCase{"purple bold", 512},
        WordsCase{"red,bold", 0},
        // only blanks are trimmed from a piece: a tab keeps the word unknown
        WordsCase{"\tred", 0}, WordsCase{"red+\tbold", 2}, WordsCase{"red|bold\t", 2},
        WordsCase{"red\tbold", 0}));

TEST(ColorToString, SpellsTheColourThenTheFlagsInAFixedOrder) {
    // A zero colour number is still spelled, so 2048 starts with "default". Numbers above 8 have
    // no word and drop out while their flags stay: 9 | 512 gives "bold".
    const std::vector<std::pair<ColorAttr, std::string>> cases = {
        {0, "default"},
        {8, "white"},
        {514, "red bold"},
        {520, "white bold"},
        {2048, "default reverse"},
        {2 | 512 | 1024 | 2048, "red bold underline reverse"},
        {9, ""},
        {9 | 512, "bold"},
        {15 | 1024, "underline"},
    };
    for (const auto& [value, words] : cases) EXPECT_EQ(ColorToString(value), words) << value;
}

TEST(ColorToString, RoundTripsThroughStringToColor) {
    // Stops at 8 because 9 cannot make the trip: it is spelled as an empty text, which reads back
    // as 0.
    for (ColorAttr number = 0; number <= 8; ++number) {
        for (ColorAttr flags : {0, 512, 1024, 2048, 512 | 2048}) {
            const ColorAttr value = number | flags;
            EXPECT_EQ(StringToColor(ColorToString(value)), value) << value;
        }
    }
}

// A compact picture of the elements: printable characters as themselves with their
// colours, tags as T(fg)/B(bg), line breaks as "|", the end as "$".
std::vector<TextElement> parseAll(const std::string& text, ColorAttr defText = 8,
                                  ColorAttr defBack = 1) {
    ColorParser parser = NewColorParser(text, defText, defBack);
    std::vector<TextElement> elements;
    // The bound turns a parser that never reports its end into a failed comparison instead of a
    // hang. The end element is stored before the loop stops, so expected pictures include it.
    for (int guard = 0; guard < 1000; ++guard) {
        elements.push_back(parser.NextElement());
        if (elements.back().Type == ElemEndOfText) break;
    }
    return elements;
}

// Each element is followed by a blank, the last one too, so expected strings must end in a blank.
std::string describe(const std::vector<TextElement>& elements) {
    std::string out;
    for (const auto& e : elements) {
        switch (e.Type) {
            case ElemPrintable:
                // Characters from 128 up would not fit the one-byte picture, so they all show as
                // "#".
                out += e.Ch < 128 ? std::string(1, char(e.Ch)) : "#";
                out += "(" + std::to_string(e.Fg) + "," + std::to_string(e.Bg) + ")";
                break;
            case ElemTextColor:
                out += "T(" + std::to_string(e.Fg) + "," + std::to_string(e.Bg) + ")";
                break;
            case ElemBackColor:
                out += "B(" + std::to_string(e.Fg) + "," + std::to_string(e.Bg) + ")";
                break;
            case ElemLineBreak:
                out += "|(" + std::to_string(e.Fg) + "," + std::to_string(e.Bg) + ")";
                break;
            case ElemEndOfText:
                out += "$(" + std::to_string(e.Fg) + "," + std::to_string(e.Bg) + ")";
                break;
        }
        out += " ";
    }
    return out;
}

struct ParseCase {
    const char* text;
    const char* elements;  // defaults: text 8, back 1
};

class ColorParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ColorParserTest, YieldsTheElements) {
    EXPECT_EQ(describe(parseAll(GetParam().text)), GetParam().elements) << GetParam().text;
}

// A tag element already carries the new colour and keeps the other half: "<b:blue>" gives B(8,5).
// Words that come to 0, such as "default" or the unknown "purple", select the parser's default,
// here 8 for text and 1 for back. Line breaks and the end carry 0,0 whatever colours are in force.
// In the last row the line feed inside the tag yields no break element.
INSTANTIATE_TEST_SUITE_P(
    Tags, ColorParserTest,
    ::testing::Values(
        ParseCase{"", "$(0,0) "}, ParseCase{"a<t:red>b", "a(8,1) T(2,1) b(2,1) $(0,0) "},
        ParseCase{"<f:red>a<c:blue>b", "T(2,1) a(2,1) T(5,1) b(5,1) $(0,0) "},
        ParseCase{"<b:blue>a", "B(8,5) a(8,5) $(0,0) "},
        ParseCase{"<t:  red>x", "T(2,1) x(2,1) $(0,0) "},
        ParseCase{"<t:red bold>x", "T(514,1) x(514,1) $(0,0) "},
        ParseCase{"<t:red+bold>x", "T(514,1) x(514,1) $(0,0) "},
        // reset tags return to the parser's defaults
        ParseCase{"<t:red>x<t:>y", "T(2,1) x(2,1) T(8,1) y(8,1) $(0,0) "},
        ParseCase{"<b:red>x<b:default>y", "B(8,2) x(8,2) B(8,1) y(8,1) $(0,0) "},
        ParseCase{"<t:red>x<t:purple>y", "T(2,1) x(2,1) T(8,1) y(8,1) $(0,0) "},
        // broken tags are ordinary text, read on from the character after the "<"
        ParseCase{"<T:red>", "<(8,1) T(8,1) :(8,1) r(8,1) e(8,1) d(8,1) >(8,1) $(0,0) "},
        ParseCase{"<x:r>", "<(8,1) x(8,1) :(8,1) r(8,1) >(8,1) $(0,0) "},
        ParseCase{"<t r>", "<(8,1) t(8,1)  (8,1) r(8,1) >(8,1) $(0,0) "},
        ParseCase{"ab<t:red", "a(8,1) b(8,1) <(8,1) t(8,1) :(8,1) r(8,1) e(8,1) d(8,1) $(0,0) "},
        ParseCase{"<", "<(8,1) $(0,0) "}, ParseCase{"<t", "<(8,1) t(8,1) $(0,0) "},
        ParseCase{"<t:", "<(8,1) t(8,1) :(8,1) $(0,0) "},
        // a broken tag followed by a real one
        ParseCase{"<<t:red>x", "<(8,1) T(2,1) x(2,1) $(0,0) "},
        // line feeds break lines, also inside the words of a tag
        ParseCase{"a\nb", "a(8,1) |(0,0) b(8,1) $(0,0) "},
        ParseCase{"a\rb", "a(8,1) \r(8,1) b(8,1) $(0,0) "},
        ParseCase{"<t:red \n>x", "T(2,1) x(2,1) $(0,0) "}));

TEST(ColorParser, ReadsCodePointsNotBytes) {
    // Five elements: "h", the two-byte character, the tag, the three-byte character and the end. A
    // hex escape swallows all hex digits that follow it, so text placed right after one must not
    // start with 0-9 or a-f.
    const auto elements = parseAll("h\xC3\xA9<t:red>\xE4\xB8\xAD");
    // Must stop the test on failure, since the lines below index up to 3.
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[1].Ch, U'\u00E9');
    EXPECT_EQ(elements[3].Ch, U'\u4E2D');
    EXPECT_EQ(elements[3].Fg, ColorRed);
}

TEST(ColorParser, KeepsReturningEndOfText) {
    ColorParser parser = NewColorParser("a", 8, 1);
    EXPECT_EQ(parser.NextElement().Type, ElemPrintable);
    // The first pass reaches the end; the other two show that reading on is allowed and gives the
    // same zeroed element.
    for (int i = 0; i < 3; ++i) {
        const TextElement end = parser.NextElement();
        EXPECT_EQ(end.Type, ElemEndOfText);
        EXPECT_EQ(end.Ch, 0u);
        EXPECT_EQ(end.Fg, 0);
        EXPECT_EQ(end.Bg, 0);
    }
}

}  // namespace
}  // namespace panekit
