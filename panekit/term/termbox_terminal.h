// The real terminal back-end, on libtermbox (v1).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "panekit/term/terminal.h"

namespace panekit::term {

std::shared_ptr<Terminal> MakeTermboxTerminal();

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

// The built-in terminal type to try when termbox does not know `term`: "xterm" for any
// xterm variant, "screen" for screen and tmux variants, "linux" for linux variants;
// empty when there is none or when `term` is already that type.
std::string FallbackTermType(std::string_view term);

}  // namespace termbox_map

}  // namespace panekit::term
