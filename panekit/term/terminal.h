// The terminal cell-buffer layer: the only way the toolkit reaches a terminal.
// Two back-ends implement it: the real one on libtermbox (termbox_terminal) and an
// in-memory one for tests (memory_terminal). Nothing above this layer includes the
// library's header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "panekit/consts.h"

namespace panekit::term {

// One terminal event, numbered as the toolkit numbers them: kind 0..6 = EventKey ..
// EventNone, key codes and mouse button codes as in consts.h, colours as ColorAttr.
struct TermEvent {
    EventType kind = EventNone;
    std::uint8_t mod = 0;
    KeyCode key = 0;
    std::int32_t ch = 0;
    int width = 0;
    int height = 0;
    std::string err;
    int mouseX = 0;
    int mouseY = 0;
    int n = 0;  // byte count; unused by the toolkit
};

class Terminal {
  public:
    virtual ~Terminal() = default;

    // Takes over the terminal for full-screen output with key and mouse input.
    // Returns an empty string on success, otherwise the reason.
    virtual std::string Init() = 0;
    // Escape-key input (a lone Esc is key 27, Alt never reported) plus mouse reporting.
    virtual void SelectInputMode() = 0;
    virtual std::pair<int, int> Size() = 0;
    // Stores one cell in the back buffer; cells outside the buffer are ignored. A control
    // character is stored as ControlSubstitute (see VisibleCodePoint): every text the
    // toolkit draws passes here, file and folder names included.
    void SetCell(int x, int y, char32_t ch, ColorAttr fg, ColorAttr bg);
    virtual void Clear(ColorAttr fg, ColorAttr bg) = 0;
    // Brings the screen up to date with the back buffer (wide characters over two cells).
    virtual void Flush() = 0;
    virtual void SetCursor(int x, int y) = 0;
    virtual void HideCursor() = 0;
    // Blocks until the next event.
    virtual TermEvent PollEvent() = 0;
    // Gives the terminal back in the state it was found. Safe to call more than once.
    virtual void Close() = 0;

  protected:
    // The back-end's part of SetCell; ch is never a control character.
    virtual void storeCell(int x, int y, char32_t ch, ColorAttr fg, ColorAttr bg) = 0;
};

// What a cell shows in place of a control character.
inline constexpr char32_t ControlSubstitute = U'\uFFFD';

// ch itself, or ControlSubstitute for a C0 control (U+0000..U+001F), DEL (U+007F) or a C1
// control (U+0080..U+009F). Sent to a terminal these act instead of showing: an escape
// can start a sequence that retitles the window or rewrites the screen, a carriage return
// or line feed moves the cursor out of the control being drawn. The substitute is one
// cell wide, like every character the toolkit counts.
char32_t VisibleCodePoint(char32_t ch);

// The process-wide terminal. The real back-end is installed by default; tests install
// a memory terminal before the library starts.
Terminal& CurrentTerminal();
// The same terminal, shared: for a task that must keep it alive while it uses it.
std::shared_ptr<Terminal> CurrentTerminalShared();
void InstallTerminal(std::shared_ptr<Terminal> terminal);

}  // namespace panekit::term
