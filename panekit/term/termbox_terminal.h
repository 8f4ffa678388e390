// The real terminal back-end, on libtermbox (v1).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "panekit/term/terminal.h"

namespace panekit::term {

std::shared_ptr<Terminal> MakeTermboxTerminal();

// Whether a read of the terminal that gave got bytes (-1: failed with err) means that the
// terminal has gone, given the events a poll of it reports right after. A terminal whose
// other end has closed reads as nothing, or fails with EIO while the kernel is still hanging
// it up; either way the poll reports a hangup. Without one, a read of nothing is "no input
// yet" and EIO another failure (a read from the background, for one).
bool TerminalReadMeansGone(long got, int err, short pollEvents);

// The one place where libtermbox's numbers and the toolkit's meet. Termbox numbers are
// passed as plain integers so that nothing but the back-end needs the library's header.
namespace termbox_map {

// The result of termbox's poll (1 key, 2 resize, 3 mouse, 0 nothing, -1 error) as an
// event kind of the toolkit (EventKey 0, EventResize 1, EventMouse 2, ...).
EventType EventKindFromTermbox(int pollResult);

// A termbox key code as the toolkit's. Keyboard keys share the numbering; the mouse
// buttons are ordered differently (termbox: left, right, middle, release, wheel up,
// wheel down from 65513 down; the toolkit: left, middle, right, ... from 65512 down).
KeyCode KeyFromTermbox(std::uint16_t key);

// A toolkit ColorAttr as a termbox attribute: the colour number (0 default, 1..8;
// anything above 8 becomes the default) plus bold, underline and reverse, which the
// toolkit keeps at 512/1024/2048 and termbox at 0x100/0x200/0x400.
std::uint16_t AttrToTermbox(ColorAttr attr);

// Which of termbox's built-in sequence sets serves the terminal type `term`, by the name
// termbox gives it ("xterm", "screen", "linux", "rxvt-unicode", "rxvt-256color", "Eterm");
// empty for a terminal that cannot show a window (TERM empty or "dumb"). Emulators and
// unknown names get the xterm set, putty and st the screen set (Home and End as ESC [1~
// and ESC [4~), the VT100 family the linux set (no alternate screen, keypad mode or mouse).
std::string SequenceSetFor(std::string_view term);

}  // namespace termbox_map

}  // namespace panekit::term
