// Lower case without regard to the host's locale: letters of every script that has case.
#include "panekit/draw/lower_case.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace panekit {
namespace {

// Checks the lower-casing functions from three sides. A table of words from many scripts goes
// through LowerText and EqualFold, malformed UTF-8 goes through LowerText alone, and
// LowerCodePoint is compared with the Unicode database over the whole code range where that file
// is installed.
TEST(LowerCase, FoldsLettersOfEveryScriptWithCase) {
    struct Case {
        const char* script;
        std::string upper;
        // The lower case may take fewer bytes than the upper: "İ" goes from two bytes to a plain
        // "i", and the Kelvin sign from three to one. The result's length must not be taken from
        // the input.
        std::string lower;
    };
    const std::vector<Case> cases = {
        {"ASCII", "README.TXT", "readme.txt"},
        {"Latin", "ÉCOLE ŁÓDŹ", "école łódź"},
        {"Latin Extended-B", "ǄƆǅ", "ǆɔǆ"},
        {"Latin capital I with dot", "İ", "i"},
        {"Latin capital sharp s", "ẞ", "ß"},
        {"Greek", "ΑΘΗΝΑ ΣΩ", "αθηνα σω"},
        {"Cyrillic", "ЁЖИК ѠꙀ", "ёжик ѡꙁ"},
        {"Armenian", "ԱԲԳ", "աբգ"},
        {"Georgian Asomtavruli", "ႠႡ", "ⴀⴁ"},
        {"Georgian Mtavruli", "ᲐᲑ", "აბ"},
        {"Cherokee", "ᎠᎡ", "ꭰꭱ"},
        {"Glagolitic", "ⰀⰁ", "ⰰⰱ"},
        {"Coptic", "ⲀⲂ", "ⲁⲃ"},
        {"Deseret", "𐐀𐐁", "𐐨𐐩"},
        {"Osage", "𐒰", "𐓘"},
        {"Vithkuqi", "𐕰", "𐖗"},
        {"Medefaidrin", "𖹀", "𖹠"},
        {"Adlam", "𞤀", "𞤢"},
        {"Fullwidth Latin", "ＡＢ", "ａｂ"},
        {"circled letter, Roman numeral, Kelvin sign", "Ⓐ Ⅰ K", "ⓐ ⅰ k"},
        // No lower case of their own: lower-case letters, digits, Han, dotless i.
        {"unchanged", "abc 123 中文 ı ß ꭰ 𐐨", "abc 123 中文 ı ß ꭰ 𐐨"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(LowerText(c.upper), c.lower);
        EXPECT_TRUE(EqualFold(c.upper, c.lower));
    }
}

// A malformed sequence is copied byte for byte and does not stop the conversion, so the ASCII
// letters on both sides of it are still lowered.
TEST(LowerCase, BytesThatAreNotUtf8StayAsTheyAre) {
    struct Case {
        const char* what;
        // The stray byte is written in octal because a hexadecimal escape would take the B that
        // follows as another digit.
        std::string text;
        std::string lower;
    };
    const std::vector<Case> cases = {
        {"a stray byte", "BAD\377BYTE", "bad\377byte"},
        {"a cut sequence", "A\xd0", "a\xd0"},
        {"an overlong slash", "X\xc0\xafY", "x\xc0\xafy"},
        {"a surrogate", "Q\xed\xa0\x80", "q\xed\xa0\x80"},
        {"past U+10FFFF", "Z\xf4\x90\x80\x80", "z\xf4\x90\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LowerText(c.text), c.lower);
    }
}

// The built-in table against the Unicode character database, where the host has it
// (Debian package unicode-data).
TEST(LowerCase, AgreesWithTheUnicodeCharacterDatabase) {
    std::ifstream data("/usr/share/unicode/UnicodeData.txt");
    if (!data) GTEST_SKIP() << "no /usr/share/unicode/UnicodeData.txt (package unicode-data)";
    std::vector<bool> mapped(0x110000, false);
    int letters = 0;
    for (std::string line; std::getline(data, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
        // Field 13, counted from 0, is the simple lower-case mapping. When the last field is empty
        // getline does not deliver it, so a complete line may yield just 14 fields.
        if (fields.size() < 14 || fields[13].empty()) continue;
        const auto code = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
        const auto lower = static_cast<char32_t>(std::stoul(fields[13], nullptr, 16));
        EXPECT_EQ(LowerCodePoint(code), lower) << "U+" << fields[0];
        mapped[code] = true;
        ++letters;
    }
    // Keeps an empty or cut-off data file from passing without having checked anything.
    EXPECT_GT(letters, 1400);
    // The other direction: a code point without a mapping in the file must come back unchanged,
    // surrogates and unassigned ones included.
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (!mapped[c] && LowerCodePoint(c) != c) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " has no lower case";
        }
    }
}

}  // namespace
}  // namespace panekit
