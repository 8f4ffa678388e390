/*
 * Turns drawing calls into single cells written to the terminal in the current colours. Lines and
 * filled rectangles are cut by clip() and then written with putCharUnsafe, while marked-up text
 * and frame corners go through PutChar, which tests each cell. initCanvas must succeed before
 * anything reaches the terminal; until then putCharUnsafe drops the cells. The stacks let a caller
 * change the shared colours and clip rectangle and put them back.
 */
#include "panekit/draw/canvas.h"

#include <algorithm>

#include "panekit/draw/colorparse.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"
#include "panekit/term/terminal.h"

namespace panekit {

namespace {

constexpr std::size_t frameGlyphCount = 6;
constexpr std::size_t scrollGlyphCount = 6;

// The theme object as code points, padded with blanks to at least `count` glyphs so a
// short glyph string from a theme file cannot be read past its end.
std::u32string glyphs(const std::string& object, std::size_t count) {
    std::u32string set = DecodeUtf8(SysObject(object));
    if (set.size() < count) set.resize(count, U' ');
    return set;
}

std::u32string frameGlyphs(BorderStyle border) {
    switch (border) {
        case BorderThick:
            return glyphs("DoubleBorder", frameGlyphCount);
        case BorderThin:
            return glyphs("SingleBorder", frameGlyphCount);
        default:
            return std::u32string(frameGlyphCount, U' ');
    }
}

// These values index the glyph strings, so a theme's border or scroll bar text must list its
// glyphs in this order.
enum FrameGlyph { LineHorizontal, LineVertical, TopLeft, TopRight, BottomLeft, BottomRight };
enum ScrollGlyph { Track, Thumb, ArrowUp, ArrowDown, ArrowLeft, ArrowRight };

}  // namespace

void Canvas::SetTextColor(ColorAttr clr) { textColor = clr; }
void Canvas::SetBackColor(ColorAttr clr) { backColor = clr; }
ColorAttr Canvas::TextColor() const { return textColor; }
ColorAttr Canvas::BackColor() const { return backColor; }

void Canvas::PushAttributes() { attrStack.push_back({textColor, backColor}); }

void Canvas::PopAttributes() {
    if (attrStack.empty()) return;
    const attr saved = attrStack.back();
    attrStack.pop_back();
    textColor = saved.text;
    backColor = saved.back;
}

void Canvas::SetClipRect(int x, int y, int w, int h) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // A rectangle that starts past the right edge gets a negative width: on a screen 80 wide, x 90
    // and w 5 give w -10. InClipRect is then false for every cell.
    if (x + w > width) w = width - x;
    if (y + h > height) h = height - y;
    clipX = x;
    clipY = y;
    clipW = w;
    clipH = h;
}

std::tuple<int, int, int, int> Canvas::ClipRect() const { return {clipX, clipY, clipW, clipH}; }

bool Canvas::InClipRect(int x, int y) const {
    return x >= clipX && x < clipX + clipW && y >= clipY && y < clipY + clipH;
}

void Canvas::PushClip() { clipStack.push_back({clipX, clipY, clipW, clipH}); }

void Canvas::PopClip() {
    if (clipStack.empty()) return;
    const rect saved = clipStack.back();
    clipStack.pop_back();
    // Going through SetClipRect trims the saved rectangle to the screen size of this moment.
    SetClipRect(saved.x, saved.y, saved.w, saved.h);
}

std::tuple<int, int, int, int> Canvas::clip(int x, int y, int w, int h) const {
    if (x + w < clipX || x > clipX + clipW || y + h < clipY || y > clipY + clipH) {
        return {0, 0, 0, 0};
    }
    const int cx = std::max(x, clipX);
    const int cy = std::max(y, clipY);
    int cw = w;
    // The cells cut off on the left are subtracted first, then the right side is trimmed. With
    // clipX 10 and clipW 10, x 5 and w 30 give cx 10 and cw 25, which then becomes 10.
    if (x < clipX) cw -= clipX - x;
    if (cx + cw > clipX + clipW) cw = clipW - (cx - clipX);
    int ch = h;
    if (y < clipY) ch -= clipY - y;
    if (cy + ch > clipY + clipH) ch = clipH - (cy - clipY);
    return {cx, cy, cw, ch};
}

void Canvas::Reset() {
    clipStack.clear();
    attrStack.clear();
    SetClipRect(0, 0, width, height);
    textColor = ColorWhite;
    backColor = ColorBlack;
}

std::pair<int, int> Canvas::ScreenSize() const { return {width, height}; }

void Canvas::SetScreenSize(int newWidth, int newHeight) {
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    // The saved rectangles were made for the old size. A ScopedClip still open finds the stack
    // empty, so its pop leaves the full-screen clip in place. The colour stack is kept.
    clipStack.clear();
    SetClipRect(0, 0, width, height);
}

void Canvas::SetCursorPos(int x, int y) {
    if (!terminal) return;
    if (x < 0 || y < 0) {
        terminal->HideCursor();
    } else {
        terminal->SetCursor(x, y);
    }
}

// The result is true inside the clip rectangle even when there is no terminal and nothing is
// written. drawMarkup uses it to notice the clip edge.
bool Canvas::PutChar(int x, int y, char32_t r) {
    if (!InClipRect(x, y)) return false;
    putCharUnsafe(x, y, r);
    return true;
}

void Canvas::putCharUnsafe(int x, int y, char32_t r) {
    if (terminal) terminal->SetCell(x, y, r, textColor, backColor);
}

// A line or rectangle that only touches the clip rectangle comes out of clip() with
// one size 0 and the other one positive; it must draw nothing, not a line on the
// clip rectangle's edge row or column.
void Canvas::DrawHorizontalLine(int x, int y, int w, char32_t r) {
    const auto [cx, cy, cw, ch] = clip(x, y, w, 1);
    if (cw <= 0 || ch <= 0) return;
    for (int i = 0; i < cw; ++i) putCharUnsafe(cx + i, cy, r);
}

void Canvas::DrawVerticalLine(int x, int y, int h, char32_t r) {
    const auto [cx, cy, cw, ch] = clip(x, y, 1, h);
    if (cw <= 0 || ch <= 0) return;
    for (int i = 0; i < ch; ++i) putCharUnsafe(cx, cy + i, r);
}

void Canvas::FillRect(int x, int y, int w, int h, char32_t r) {
    const auto [cx, cy, cw, ch] = clip(x, y, w, h);
    if (cw <= 0 || ch <= 0) return;
    for (int row = cy; row < cy + ch; ++row) {
        for (int col = cx; col < cx + cw; ++col) putCharUnsafe(col, row, r);
    }
}

void Canvas::drawMarkup(int x, int y, const std::string& text, bool vertical) {
    ScopedAttributes keepColors(*this);
    const bool startedInside = InClipRect(x, y);
    // The canvas colours at this moment become the parser's defaults, so a tag without a colour
    // word returns to what the caller had set.
    ColorParser parser = NewColorParser(text, textColor, backColor);
    for (TextElement elem = parser.NextElement(); elem.Type != ElemEndOfText;
         elem = parser.NextElement()) {
        if (elem.Type != ElemPrintable) continue;
        textColor = elem.Fg;
        backColor = elem.Bg;
        const bool inside = PutChar(x, y, elem.Ch);
        if (vertical) {
            ++y;
        } else {
            x += IsHan(elem.Ch) ? 2 : 1;
        }
        // Text that begins left of the clip rectangle must keep advancing until it reaches visible
        // cells, so only text that began inside may stop here.
        if (startedInside && !inside) break;
    }
}

void Canvas::DrawText(int x, int y, const std::string& text) { drawMarkup(x, y, text, false); }

void Canvas::DrawTextVertical(int x, int y, const std::string& text) {
    drawMarkup(x, y, text, true);
}

void Canvas::DrawRawText(int x, int y, const std::string& text) {
    std::u32string points = DecodeUtf8(text);
    const int count = static_cast<int>(points.size());
    if (x >= clipX + clipW || y < clipY || y >= clipY + clipH || x + count < clipX) return;
    if (x < clipX) {
        // Drops the code points left of the clip rectangle: with clipX 5 and x 2, "abcdef" loses
        // three and "def" starts at 5.
        points.erase(0, clipX - x);
        x = clipX;
    }
    const int room = clipX + clipW - x;
    if (static_cast<int>(points.size()) > room) points.resize(room);
    for (std::size_t i = 0; i < points.size(); ++i) putCharUnsafe(x + int(i), y, points[i]);
}

void Canvas::DrawFrame(int x, int y, int w, int h, BorderStyle border) {
    const std::u32string glyph = frameGlyphs(border);
    PutChar(x, y, glyph[TopLeft]);
    PutChar(x + w - 1, y + h - 1, glyph[BottomRight]);
    PutChar(x, y + h - 1, glyph[BottomLeft]);
    PutChar(x + w - 1, y, glyph[TopRight]);

    // The edges run between the corners: at x 3 with w 10 the corners sit at 3 and 12 and the line
    // covers 4 to 11. With w 2 nothing is left to draw.
    const auto horizontalEdge = [&](int edgeY) {
        const auto [cx, cy, cw, ch] = clip(x + 1, edgeY, w - 2, 1);
        if (cw > 0 && ch > 0) DrawHorizontalLine(cx, cy, cw, glyph[LineHorizontal]);
    };
    const auto verticalEdge = [&](int edgeX) {
        const auto [cx, cy, cw, ch] = clip(edgeX, y + 1, 1, h - 2);
        if (cw > 0 && ch > 0) DrawVerticalLine(cx, cy, ch, glyph[LineVertical]);
    };
    horizontalEdge(y);
    horizontalEdge(y + h - 1);
    verticalEdge(x);
    verticalEdge(x + w - 1);
}

void Canvas::DrawScrollBar(int x, int y, int w, int h, int pos) {
    auto [xx, yy, ww, hh] = clip(x, y, w, h);
    if (ww < 1 || hh < 1) return;

    ScopedAttributes keepColors(*this);
    textColor = RealColor(0, "", "ScrollText");
    backColor = RealColor(0, "", "ScrollBack");
    const std::u32string glyph = glyphs("ScrollBar", scrollGlyphCount);
    const bool vertical = w <= h;

    if (vertical) {
        PutChar(x, y, glyph[ArrowUp]);
        PutChar(x, y + h - 1, glyph[ArrowDown]);
    } else {
        PutChar(x, y, glyph[ArrowLeft]);
        PutChar(x + w - 1, y, glyph[ArrowRight]);
    }

    // Each end gives up its arrow cell only when it is not clipped, whichever end that is.
    if (w > h && x == xx) {
        ++xx;
        --ww;
    }
    if (w > h && xx + ww == x + w) --ww;
    // For an unclipped bar at y 2 with h 10, yy becomes 3 and hh 9, then 8, so the track covers
    // rows 3 to 10 between arrows at 2 and 11. If the clip rectangle starts at row 5, only the
    // bottom arrow's cell is given up and the track covers 5 to 10.
    if (w < h && y == yy) {
        ++yy;
        --hh;
    }
    if (w < h && yy + hh == y + h) --hh;
    if (vertical) {
        DrawVerticalLine(xx, yy, hh, glyph[Track]);
    } else {
        DrawHorizontalLine(xx, yy, ww, glyph[Track]);
    }

    if (pos < 0) return;
    // The two arrows leave h - 2 track cells: with h 10, pos 7 lands on y + 8, the last of them,
    // and a larger pos draws no thumb.
    if (vertical && pos < h - 2) {
        PutChar(x, y + pos + 1, glyph[Thumb]);
    } else if (!vertical && pos < w - 2) {
        PutChar(x + pos + 1, y, glyph[Thumb]);
    }
}

bool initCanvas(std::string* error) {
    term::Terminal& terminal = term::CurrentTerminal();
    // Cleared first so that a failed Init leaves later drawing without effect, even when an
    // earlier call had succeeded.
    canvas.terminal = nullptr;
    const std::string failure = terminal.Init();
    if (!failure.empty()) {
        if (error) *error = failure;
        return false;
    }
    terminal.SelectInputMode();
    const auto [width, height] = terminal.Size();
    canvas.terminal = &terminal;
    canvas.width = width;
    canvas.height = height;
    // Reset clips to width and height, so both must be set before it runs.
    canvas.Reset();
    return true;
}

}  // namespace panekit
