// The canvas: the toolkit's only way to put characters on the screen. It keeps the
// current text and back colours, a clip rectangle, and save stacks for both, and writes
// cells into the terminal's back buffer. It never flushes.
//
// The canvas has no lock of its own: drawing is serialised by the composer's update
// lock. Controls bracket colour and clip changes with ScopedAttributes and ScopedClip.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "panekit/consts.h"

namespace panekit {

namespace term {
class Terminal;
}

// Initialises term::CurrentTerminal(), selects escape-key input with mouse reporting,
// takes the terminal size and resets the canvas. False when the terminal could not be
// taken (its reason goes to *error when given); nothing is drawn then. Call it again
// after installing another terminal.
bool initCanvas(std::string* error = nullptr);

struct attr {
    ColorAttr text = 0;
    ColorAttr back = 0;
};

struct rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class Canvas {
  public:
    // Colour state.
    void SetTextColor(ColorAttr clr);
    void SetBackColor(ColorAttr clr);
    ColorAttr TextColor() const;
    ColorAttr BackColor() const;
    void PushAttributes();
    // Does nothing when the stack is empty.
    void PopAttributes();

    // Clip state. SetClipRect raises a negative x or y to 0 and trims the rectangle at
    // the screen's right and bottom edges.
    void SetClipRect(int x, int y, int w, int h);
    std::tuple<int, int, int, int> ClipRect() const;
    bool InClipRect(int x, int y) const;
    void PushClip();
    // Does nothing when the stack is empty.
    void PopClip();
    // The part of a rectangle inside the clip rectangle; (0, 0, 0, 0) when it lies
    // wholly outside.
    std::tuple<int, int, int, int> clip(int x, int y, int w, int h) const;

    // Screen.
    // Clip = whole screen, white text on black, both stacks emptied.
    void Reset();
    std::pair<int, int> ScreenSize() const;
    // Takes a new terminal size: empties the clip stack and clips to the whole screen.
    // Nothing happens when the size is unchanged.
    void SetScreenSize(int width, int height);
    // Shows the terminal cursor at that cell from the next flush on; a negative x or y
    // hides it.
    void SetCursorPos(int x, int y);

    // Drawing, in the current colours.
    // Writes the cell only inside the clip rectangle; true when (x, y) is inside it.
    bool PutChar(int x, int y, char32_t r);
    // Writes the cell whatever the clip rectangle says.
    void putCharUnsafe(int x, int y, char32_t r);
    void DrawHorizontalLine(int x, int y, int w, char32_t r);
    void DrawVerticalLine(int x, int y, int h, char32_t r);
    void FillRect(int x, int y, int w, int h, char32_t r);
    // Marked-up text on one row; a Han character takes two cells. A text that starts
    // inside the clip rectangle stops at its edge. Line breaks are not honoured. The
    // canvas colours are unchanged afterwards.
    void DrawText(int x, int y, const std::string& text);
    // Marked-up text downwards, one cell per character.
    void DrawTextVertical(int x, int y, const std::string& text);
    // Plain text (no markup), one cell per code point.
    void DrawRawText(int x, int y, const std::string& text);
    // Border glyphs from the theme objects "SingleBorder" (BorderThin) or "DoubleBorder"
    // (BorderThick); any other style paints blanks.
    void DrawFrame(int x, int y, int w, int h, BorderStyle border);
    // A vertical bar when w <= h, else horizontal; pos is the thumb's offset from the
    // first track cell, negative for no thumb.
    void DrawScrollBar(int x, int y, int w, int h, int pos);

  private:
    friend bool initCanvas(std::string* error);

    // DrawText and DrawTextVertical: vertical moves down one cell per character.
    void drawMarkup(int x, int y, const std::string& text, bool vertical);

    term::Terminal* terminal = nullptr;  // null until initCanvas succeeds
    int width = 0;
    int height = 0;
    ColorAttr textColor = ColorWhite;
    ColorAttr backColor = ColorBlack;
    int clipX = 0;
    int clipY = 0;
    int clipW = 0;
    int clipH = 0;
    std::vector<attr> attrStack;
    std::vector<rect> clipStack;
};

// The one canvas of the process.
inline Canvas canvas;

// Saves the canvas colours and restores them when the scope ends.
class ScopedAttributes {
  public:
    explicit ScopedAttributes(Canvas& target = canvas) : target(target) { target.PushAttributes(); }
    ~ScopedAttributes() { target.PopAttributes(); }
    ScopedAttributes(const ScopedAttributes&) = delete;
    ScopedAttributes& operator=(const ScopedAttributes&) = delete;

  private:
    Canvas& target;
};

// Saves the clip rectangle and restores it when the scope ends.
class ScopedClip {
  public:
    explicit ScopedClip(Canvas& target = canvas) : target(target) { target.PushClip(); }
    ~ScopedClip() { target.PopClip(); }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

  private:
    Canvas& target;
};

}  // namespace panekit
