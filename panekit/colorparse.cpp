/*
 * Supplies the colour-parsing entry points with constant results; a parser object stores the
 * default colours it is given and starts its current colours from them.
 */
#include "panekit/colorparse.h"

namespace panekit {

// The function-local static is built once, thread-safely, and the returned reference stays valid
// until program exit.
const std::map<std::string, ColorAttr>& colorMap() {
    static const std::map<std::string, ColorAttr> words;
    return words;
}
ColorAttr StringToColor(const std::string&) { return 0; }
std::string ColorToString(ColorAttr) { return {}; }
ColorParser::ColorParser(const std::string&, ColorAttr defText, ColorAttr defBack)
    : defBack(defBack), defText(defText), currBack(defBack), currText(defText) {}
TextElement ColorParser::NextElement() { return {}; }
std::tuple<ColorAttr, TextElementType, bool> ColorParser::parseColor() {
    return {0, ElemTextColor, false};
}
ColorParser NewColorParser(const std::string& str, ColorAttr defText, ColorAttr defBack) {
    return ColorParser(str, defText, defBack);
}

}  // namespace panekit
