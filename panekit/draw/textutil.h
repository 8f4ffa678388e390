// Text utilities: the UTF-8 codec (term/utf8.h), the Han script test, and cutting and aligning
// plain and marked-up texts. Every length and position counts code points (one cell
// each), never bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "panekit/consts.h"
#include "panekit/draw/colorparse.h"
#include "panekit/term/utf8.h"

namespace panekit {

// True for a character of the Han script (CJK ideographs and their radicals), which
// horizontal text drawing gives two cells.
bool IsHan(char32_t ch);

// Removes every colour tag "<(f|c|t|b):[^>]*>", leaving the printable text.
std::string UnColorizeText(const std::string& str);

// The first maxWidth code points; 0 gives "", a negative maxWidth keeps the text.
std::string CutText(const std::string& str, int maxWidth);

// Fits a plain text into width cells: returns (shift, text) where shift is the number
// of cells to move the text right. A text that does not fit is cut at its end.
std::pair<int, std::string> AlignText(const std::string& str, int width, Align align);

// The same for a marked-up text. A text that does not fit is cut according to align
// (the right end kept for AlignRight, the middle for AlignCenter) and keeps the colours
// of its visible part.
std::pair<int, std::string> AlignColorizedText(const std::string& str, int width, Align align);

// The printable characters from position start up to, not including, end (-1 = to
// the end), with the colour tags that give them their colours.
std::string SliceColorized(const std::string& str, int start, int end);

}  // namespace panekit
