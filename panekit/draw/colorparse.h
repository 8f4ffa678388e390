// Colour words and the colour-markup parser.
//
// A marked-up text carries tags such as "<t:red bold>" (text colour; "f" and "c" are
// synonyms of "t") and "<b:blue>" (back colour). A tag whose words give 0 resets that
// colour to the parser's default. A "<" that does not start a complete tag is shown as
// an ordinary character. A line feed is a line break element.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "panekit/consts.h"

namespace panekit {

// The fixed table of colour and style words (lower case): "default" 0, "black" 1 ..
// "white" 8, "bold"/"bright" 512, "underline"/"underlined" 1024, "reverse" 2048.
const std::map<std::string, ColorAttr>& colorMap();

// Colour words to a value: the words are separated by "+", else "|", else blanks (only
// the first separator kind found in that order is used); unknown words are ignored.
ColorAttr StringToColor(const std::string& str);
// A value to colour words: "red bold", "default", "white underline reverse", "" for an
// unnamed colour number without flags.
std::string ColorToString(ColorAttr attr);

// One step of a parsed text. Fg and Bg are the colours in force after the element
// (0 for ElemLineBreak and ElemEndOfText).
struct TextElement {
    TextElementType Type = ElemEndOfText;
    char32_t Ch = 0;
    ColorAttr Fg = 0;
    ColorAttr Bg = 0;
};

// A cursor over one marked-up text. Owned by the operation that creates it.
class ColorParser {
  public:
    ColorParser(const std::string& str, ColorAttr defText, ColorAttr defBack);

    // The next element; ElemEndOfText forever once the text is used up.
    TextElement NextElement();

  private:
    // Reads a tag from the position after a "<"; moves index only on success.
    std::tuple<ColorAttr, TextElementType, bool> parseColor();

    std::u32string text;
    std::size_t index = 0;
    ColorAttr defBack = 0;
    ColorAttr defText = 0;
    ColorAttr currBack = 0;
    ColorAttr currText = 0;
};

ColorParser NewColorParser(const std::string& str, ColorAttr defText, ColorAttr defBack);

}  // namespace panekit
