/*
 * Holds a text colour and a back colour that the setters store and the getters return, and reports
 * the size and clip rectangle from its fields. The remaining calls leave the canvas unchanged, and
 * those with a result return a fixed one.
 */
#include "panekit/canvas.h"

namespace panekit {

void Canvas::SetTextColor(ColorAttr clr) { textColor = clr; }
void Canvas::SetBackColor(ColorAttr clr) { backColor = clr; }
ColorAttr Canvas::TextColor() const { return textColor; }
ColorAttr Canvas::BackColor() const { return backColor; }
void Canvas::PushAttributes() {}
void Canvas::PopAttributes() {}
void Canvas::SetClipRect(int, int, int, int) {}
std::tuple<int, int, int, int> Canvas::ClipRect() const { return {clipX, clipY, clipW, clipH}; }
bool Canvas::InClipRect(int, int) const { return false; }
void Canvas::PushClip() {}
void Canvas::PopClip() {}
// Gives four zeros whatever the arguments, unlike ClipRect, which returns the stored fields.
std::tuple<int, int, int, int> Canvas::clip(int, int, int, int) const { return {0, 0, 0, 0}; }
void Canvas::Reset() {}
std::pair<int, int> Canvas::ScreenSize() const { return {width, height}; }
void Canvas::SetScreenSize(int, int) {}
void Canvas::SetCursorPos(int, int) {}
bool Canvas::PutChar(int, int, char32_t) { return false; }
void Canvas::putCharUnsafe(int, int, char32_t) {}
void Canvas::DrawHorizontalLine(int, int, int, char32_t) {}
void Canvas::DrawVerticalLine(int, int, int, char32_t) {}
void Canvas::FillRect(int, int, int, int, char32_t) {}
void Canvas::DrawText(int, int, const std::string&) {}
void Canvas::DrawTextVertical(int, int, const std::string&) {}
void Canvas::DrawRawText(int, int, const std::string&) {}
void Canvas::DrawFrame(int, int, int, int, BorderStyle) {}
void Canvas::DrawScrollBar(int, int, int, int, int) {}
// Reports false on each call and leaves the string argument untouched.
bool initCanvas(std::string*) { return false; }

}  // namespace panekit
