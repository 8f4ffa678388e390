// What reaches a terminal's cells: never a control character, whichever back-end.
#include "panekit/term/terminal.h"

#include <gtest/gtest.h>

#include <vector>

#include "panekit/draw/canvas.h"
#include "panekit/term/memory_terminal.h"
#include "support/screen.h"

namespace panekit::term {
namespace {

// The cases sit on both sides of each edge. U+0000 to U+001F and U+007F to U+009F must be
// replaced, while the neighbours U+0020, U+007E and U+00A0 must come through unchanged.
TEST(TerminalCells, ControlCharactersAreStoredAsTheSubstitute) {
    struct Case {
        const char* what;
        char32_t written;
        char32_t stored;
    };
    const std::vector<Case> cases = {
        {"NUL", U'\x00', ControlSubstitute},
        {"BEL", U'\x07', ControlSubstitute},
        {"backspace", U'\x08', ControlSubstitute},
        {"tab", U'\t', ControlSubstitute},
        {"line feed", U'\n', ControlSubstitute},
        {"carriage return", U'\r', ControlSubstitute},
        {"escape", U'\x1B', ControlSubstitute},
        {"unit separator", U'\x1F', ControlSubstitute},
        {"DEL", U'\x7F', ControlSubstitute},
        {"PAD (first C1)", U'\u0080', ControlSubstitute},
        {"NEL", U'\u0085', ControlSubstitute},
        {"CSI", U'\u009B', ControlSubstitute},
        {"OSC", U'\u009D', ControlSubstitute},
        {"APC (last C1)", U'\u009F', ControlSubstitute},
        {"blank", U' ', U' '},
        {"tilde", U'~', U'~'},
        {"no-break space", U'\u00A0', U'\u00A0'},
        {"y with diaeresis", U'\u00FF', U'\u00FF'},
        {"Han", U'\u4E2D', U'\u4E2D'},
        {"replacement character", U'\uFFFD', U'\uFFFD'},
        {"Deseret", U'\U00010400', U'\U00010400'},
    };
    // Writing goes through the Terminal interface and reading through the concrete object, so the
    // substitution has to happen on the path from SetCell to the stored cell.
    MemoryTerminal memory(2, 1);
    Terminal& terminal = memory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same cell is overwritten for every case. Its colours are compared too, so replacing
        // a character must not disturb them.
        terminal.SetCell(1, 0, c.written, ColorRed, ColorBlue);
        EXPECT_EQ(memory.CellAt(1, 0), (MemoryTerminal::Cell{c.stored, ColorRed, ColorBlue}));
        EXPECT_EQ(VisibleCodePoint(c.written), c.stored);
    }
}

// Drawn text keeps its layout: each control takes the one cell it is counted as.
TEST(TerminalCells, TextWithControlsKeepsItsCells) {
    testsupport::TestScreen screen(12, 2);
    canvas.DrawText(0, 0, "a\x1B]2;T\x07z|");
    // Octal escapes stop after three digits, so the 1 stays text; a hex escape such as \x9B1 would
    // swallow it. The string is nine code points and fills nine cells, leaving three blanks of the
    // twelve.
    canvas.DrawRawText(0, 1, "cr\rXX\302\2331m|");  // \302\233 is U+009B, CSI
    EXPECT_ROWS(screen.Rows(), {
                                   "a\uFFFD]2;T\uFFFDz|   ",
                                   "cr\uFFFDXX\uFFFD1m|   ",
                               });
}

}  // namespace
}  // namespace panekit::term
