/*
 * Turns colour words into attribute bits and back, and steps through marked-up text one element at
 * a time. Both directions of the word conversion use the table in colorMap, and a tag met by
 * NextElement goes through parseColor to StringToColor. The parser holds the decoded text, a read
 * index and the current colour pair; a caller loops over NextElement until ElemEndOfText.
 */
#include "panekit/draw/colorparse.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "panekit/draw/textutil.h"

namespace panekit {

namespace {

// Only the blank: a tab next to a colour word makes the piece unknown.
std::string_view trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Neighbouring separators yield empty pieces, so "a++b" gives "a", "" and "b". The pieces are
// views into s and must not outlive its characters.
std::vector<std::string_view> splitAt(std::string_view s, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto pos = s.find(separator, start);
        if (pos == std::string_view::npos) {
            pieces.push_back(s.substr(start));
            return pieces;
        }
        pieces.push_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

char chooseSeparator(std::string_view s) {
    for (char candidate : {'+', '|', ' '}) {
        if (s.find(candidate) != std::string_view::npos) return candidate;
    }
    return '\0';
}

constexpr ColorAttr colorNumberMask = 0x0F;

bool isTextColorTag(char32_t letter) { return letter == U't' || letter == U'f' || letter == U'c'; }

}  // namespace

const std::map<std::string, ColorAttr>& colorMap() {
    static const std::map<std::string, ColorAttr> words = {
        {"default", ColorDefault},
        {"black", ColorBlack},
        {"red", ColorRed},
        {"green", ColorGreen},
        {"yellow", ColorYellow},
        {"blue", ColorBlue},
        {"magenta", ColorMagenta},
        {"cyan", ColorCyan},
        {"white", ColorWhite},
        {"bold", AttrBold},
        {"bright", AttrBold},
        {"underline", AttrUnderline},
        {"underlined", AttrUnderline},
        {"reverse", AttrReverse},
    };
    return words;
}

ColorAttr StringToColor(const std::string& str) {
    const char separator = chooseSeparator(str);
    const std::vector<std::string_view> pieces =
        separator == '\0' ? std::vector<std::string_view>{str} : splitAt(str, separator);
    ColorAttr result = 0;
    for (std::string_view piece : pieces) {
        // "White + Bold" is split at "+" and gives 8 | 512 = 520. In "white bold+underline" the
        // piece "white bold" is no table word, so only 1024 remains. Colour numbers are merged bit
        // by bit too: "black white" gives 1 | 8 = 9, which has no name.
        const auto found = colorMap().find(lowerAscii(trimBlanks(piece)));
        if (found != colorMap().end()) result |= found->second;
    }
    return result;
}

std::string ColorToString(ColorAttr attr) {
    std::string result;
    const ColorAttr number = attr & colorNumberMask;
    // The number is at most 15 while the style values start at 512, so only colour words can match
    // here. For 9 nothing matches and the result holds just the styles.
    for (const auto& [word, value] : colorMap()) {
        if (value == number) {
            result = word + " ";
            break;
        }
    }
    if (attr & AttrBold) result += "bold ";
    if (attr & AttrUnderline) result += "underline ";
    if (attr & AttrReverse) result += "reverse ";
    return std::string(trimBlanks(result));
}

ColorParser::ColorParser(const std::string& str, ColorAttr defText, ColorAttr defBack)
    : text(DecodeUtf8(str)),
      defBack(defBack),
      defText(defText),
      currBack(defBack),
      currText(defText) {}

ColorParser NewColorParser(const std::string& str, ColorAttr defText, ColorAttr defBack) {
    return ColorParser(str, defText, defBack);
}

TextElement ColorParser::NextElement() {
    if (index >= text.size()) return TextElement{ElemEndOfText, 0, 0, 0};

    const char32_t ch = text[index];
    if (ch == U'\n') {
        ++index;
        return TextElement{ElemLineBreak, 0, 0, 0};
    }
    if (ch == U'<') {
        // On success parseColor has already moved index past the ">", so this branch must not
        // advance it. On failure index still points at the "<", which goes out below as a
        // printable character.
        const auto [value, kind, ok] = parseColor();
        if (ok) {
            if (kind == ElemBackColor) {
                currBack = value == 0 ? defBack : value;
            } else {
                currText = value == 0 ? defText : value;
            }
            return TextElement{kind, 0, currText, currBack};
        }
    }
    ++index;
    return TextElement{ElemPrintable, ch, currText, currBack};
}

std::tuple<ColorAttr, TextElementType, bool> ColorParser::parseColor() {
    constexpr std::tuple<ColorAttr, TextElementType, bool> failed{0, ElemPrintable, false};
    std::size_t pos = index + 1;
    if (pos >= text.size()) return failed;

    TextElementType kind;
    if (isTextColorTag(text[pos])) {
        kind = ElemTextColor;
    } else if (text[pos] == U'b') {
        kind = ElemBackColor;
    } else {
        return failed;
    }
    if (++pos >= text.size() || text[pos] != U':') return failed;

    std::u32string words;
    // Everything up to ">" belongs to the tag, line feeds included. If the text ends first, the
    // tag fails and later NextElement calls read these characters again one by one.
    for (++pos; pos < text.size(); ++pos) {
        const char32_t ch = text[pos];
        if (ch == U'>') {
            index = pos + 1;
            return {StringToColor(EncodeUtf8(words)), kind, true};
        }
        if (ch == U' ' && words.empty()) continue;
        words.push_back(ch);
    }
    return failed;
}

}  // namespace panekit
