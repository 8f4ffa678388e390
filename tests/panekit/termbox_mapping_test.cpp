// The mapping between libtermbox's numbers and the toolkit's, value by value. The termbox
// side is written as plain numbers from its header, so a change on either side shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "panekit/consts.h"
#include "panekit/term/termbox_terminal.h"

namespace {

using namespace panekit;
using namespace panekit::term::termbox_map;

TEST(TermboxMapping, EventKinds) {
    struct Case {
        int termbox;
        EventType toolkit;
    } cases[] = {
        {1, EventKey}, {2, EventResize}, {3, EventMouse}, {-1, EventError}, {0, EventNone},
    };
    // Naming the termbox number in the message tells which row of the table failed, since the
    // check itself is the same for all.
    for (const auto& c : cases) {
        EXPECT_EQ(EventKindFromTermbox(c.termbox), c.toolkit) << "termbox kind " << c.termbox;
    }
}

// The two sides order the buttons differently, so the middle button alone keeps its number.
// Unmapped, termbox's right button, 65512, would be taken for the toolkit's MouseLeft.
TEST(TermboxMapping, MouseButtonsAreRenumbered) {
    struct Case {
        std::uint16_t termbox;
        KeyCode toolkit;
    } cases[] = {
        {65513, 65512},  // left
        {65512, 65510},  // right
        {65511, 65511},  // middle
        {65510, 65509},  // release
        {65509, 65508},  // wheel up
        {65508, 65507},  // wheel down
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyFromTermbox(c.termbox), c.toolkit) << "termbox key " << c.termbox;
    }
    // Ties the bare numbers in the table to the toolkit's named constants, so that renumbering a
    // constant shows up here as well.
    EXPECT_EQ(MouseLeft, 65512);
    EXPECT_EQ(MouseRight, 65510);
    EXPECT_EQ(MouseWheelDown, 65507);
}

TEST(TermboxMapping, KeyboardKeysKeepTheirCodes) {
    // None of these codes lies in the range 65508 to 65513 that termbox uses for the mouse; 65514,
    // the right arrow, is the first one above it.
    const std::uint16_t same[] = {0,     1,     3,     8,     9,     13,    17,    27,
                                  31,    32,    127,   65535, 65524, 65523, 65522, 65521,
                                  65520, 65519, 65518, 65517, 65516, 65515, 65514};
    for (auto key : same) EXPECT_EQ(KeyFromTermbox(key), key) << "key " << key;
    EXPECT_EQ(KeyFromTermbox(65535), KeyF1);
    EXPECT_EQ(KeyFromTermbox(65514), KeyArrowRight);
}

TEST(TermboxMapping, ColoursAndStyleFlags) {
    // Colour numbers pass through unchanged and the style flags are combined with them: yellow 4
    // with underline 0x200 and reverse 0x400 gives 0x604. A number beyond the last colour falls
    // back to the default while its flags survive, so 15 with bold gives 0x100.
    struct Case {
        ColorAttr toolkit;
        std::uint16_t termbox;
    } cases[] = {
        {ColorDefault, 0x00},
        {ColorBlack, 0x01},
        {ColorWhite, 0x08},
        {AttrBold, 0x100},
        {AttrUnderline, 0x200},
        {AttrReverse, 0x400},
        {ColorRed | AttrBold, 0x102},
        {ColorYellow | AttrUnderline | AttrReverse, 0x604},
        {ColorCyan | AttrBold | AttrUnderline | AttrReverse, 0x707},
        {9, 0x00},  // no such colour: default
        {15 | AttrBold, 0x100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttrToTermbox(c.toolkit), c.termbox) << "ColorAttr " << c.toolkit;
    }
}

TEST(TermboxMapping, SequenceSetForEachTerminalType) {
    // The start of the name decides, not what it contains: "xterm-vt220" gets xterm and
    // "screen.xterm-256color" gets screen. Termbox's own names come before their family, so
    // "rxvt-256color" keeps its set while plain "rxvt" gets rxvt-unicode. A prefix must also end
    // where the name does or at a separator: "st-256color" gets screen, but "stx" is treated as an
    // unknown name and gets xterm.
    struct Case {
        const char* term;
        const char* set;
    } cases[] = {
        // termbox's own types
        {"xterm", "xterm"},
        {"screen", "screen"},
        {"linux", "linux"},
        {"rxvt-unicode", "rxvt-unicode"},
        {"rxvt-256color", "rxvt-256color"},
        {"Eterm", "Eterm"},
        // emulators that speak xterm's sequences
        {"xterm-256color", "xterm"},
        {"xterm-kitty", "xterm"},
        {"xterm-vt220", "xterm"},
        {"alacritty", "xterm"},
        {"foot", "xterm"},
        {"vte-256color", "xterm"},
        {"wezterm", "xterm"},
        // emulators whose Home and End are ESC [1~ and ESC [4~
        {"putty", "screen"},
        {"putty-256color", "screen"},
        {"st-256color", "screen"},
        {"stterm-256color", "screen"},
        {"stx", "xterm"},
        // multiplexers
        {"screen-256color", "screen"},
        {"screen.xterm-256color", "screen"},
        {"tmux", "screen"},
        {"tmux-256color", "screen"},
        {"rxvt", "rxvt-unicode"},
        {"rxvt-unicode-256color", "rxvt-unicode"},
        {"Eterm-color", "Eterm"},
        {"linux-16color", "linux"},
        // the VT100 family and serial consoles
        {"vt100", "linux"},
        {"vt102", "linux"},
        {"vt220", "linux"},
        {"vt320", "linux"},
        {"vt100-am", "linux"},
        // unknown names
        {"no-such-terminal", "xterm"},
        {"ansi", "xterm"},
        {"unknown", "xterm"},
        // nothing that can show a window
        {"dumb", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SequenceSetFor(c.term), c.set) << "TERM=" << c.term;
    }
}

}  // namespace
