/*
 * Exercises the in-memory terminal by itself, without the main loop. Drawing goes to a back
 * buffer, Flush brings it to the shown one, and the tests read either back as rows of text or of
 * colour letters. Input is scripted: pushed keys, text, mouse events, errors and resizes queue up,
 * and PollEvent hands them out in order, blocking while there are none. The threaded tests use
 * WaitUntilInputConsumed to know that the poller has caught up and CloseInput to end it. The last
 * test covers the helpers that crop and compare rows.
 */
#include "panekit/term/memory_terminal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/screen.h"

namespace panekit::term {
namespace {

using Buffer = MemoryTerminal::Buffer;

TEST(MemoryTerminal, StartsBlankAndIgnoresCellsOutside) {
    MemoryTerminal term(4, 2);
    EXPECT_EQ(term.Size(), std::make_pair(4, 2));
    term.SetCell(0, 0, U'a', ColorRed, ColorBlue);
    term.SetCell(3, 1, U'\u4E2D', ColorWhiteBold, ColorBlack);
    // Valid columns are 0 to 3 and valid rows 0 to 1; each pair lies one step beyond a different
    // edge.
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 2}}) {
        term.SetCell(x, y, U'x', ColorRed, ColorRed);
    }
    // Rows are counted in cells, not bytes: the last character takes three bytes of UTF-8 but
    // fills one cell, after three blanks.
    EXPECT_ROWS(term.Rows(), {"a   ", "   \xE4\xB8\xAD"});
    EXPECT_ROWS(term.FgRows(), {"r...", "...W"});
    EXPECT_ROWS(term.BgRows(), {"b...", "...k"});
    EXPECT_EQ(term.CellAt(0, 0), (MemoryTerminal::Cell{U'a', ColorRed, ColorBlue}));
    // Reading outside the screen yields a default cell.
    EXPECT_EQ(term.CellAt(9, 9), MemoryTerminal::Cell{});
    EXPECT_EQ(term.Row(1), "   \xE4\xB8\xAD");
}

TEST(MemoryTerminal, ColourLetters) {
    // The position in the string is the colour number, from 0 for the default colour to 8 for
    // white.
    const std::string expected = ".krgybmcw";
    for (ColorAttr number = 0; number <= 8; ++number) {
        EXPECT_EQ(MemoryTerminal::ColorLetter(number), expected[number]);
    }
    // Bold turns the letter into a capital, and bold without a colour has a sign of its own.
    // Underline and reverse leave the letter unchanged, and a number past 8 gives a question mark.
    EXPECT_EQ(MemoryTerminal::ColorLetter(ColorCyanBold), 'C');
    EXPECT_EQ(MemoryTerminal::ColorLetter(AttrBold), '*');
    EXPECT_EQ(MemoryTerminal::ColorLetter(ColorRed | AttrUnderline | AttrReverse), 'r');
    EXPECT_EQ(MemoryTerminal::ColorLetter(9), '?');
}

TEST(MemoryTerminal, FlushShowsTheBackBufferAndCountsChangedCells) {
    MemoryTerminal term(3, 2);
    term.Clear(ColorWhite, ColorBlack);
    // Clear has changed only the back buffer; the shown one keeps its default colours until the
    // flush.
    EXPECT_ROWS(term.BgRows(Buffer::Shown), {"...", "..."});
    term.Flush();
    EXPECT_EQ(term.FlushCount(), 1);
    EXPECT_EQ(term.LastFlushChangedCells(), 6);  // the colours changed everywhere
    EXPECT_ROWS(term.BgRows(Buffer::Shown), {"kkk", "kkk"});

    term.Clear(ColorWhite, ColorBlack);
    term.SetCell(1, 1, U'z', ColorWhite, ColorBlack);
    EXPECT_ROWS(term.Rows(Buffer::Shown), {"   ", "   "});
    term.Flush();
    // The second Clear rewrote every cell with what was already shown, so only the cell at (1, 1)
    // differs. The count compares contents and not writes.
    EXPECT_EQ(term.LastFlushChangedCells(), 1);
    EXPECT_ROWS(term.Rows(Buffer::Shown), {"   ", " z "});

    term.Flush();
    EXPECT_EQ(term.LastFlushChangedCells(), 0);
    EXPECT_EQ(term.FlushCount(), 3);
    // 6 + 1 + 0 over the three flushes; the one that changed nothing still counts as a flush.
    EXPECT_EQ(term.TotalFlushChangedCells(), 7);
}

TEST(MemoryTerminal, CursorCanBeShownAndHidden) {
    MemoryTerminal term(3, 2);
    EXPECT_FALSE(term.Cursor().has_value());
    term.SetCursor(2, 1);
    EXPECT_EQ(term.Cursor(), std::make_pair(2, 1));
    term.HideCursor();
    EXPECT_FALSE(term.Cursor().has_value());
}

TEST(MemoryTerminal, InitCanBeMadeToFail) {
    MemoryTerminal term(3, 2);
    term.FailInit("not a terminal");
    EXPECT_EQ(term.Init(), "not a terminal");
    // A failed Init is not counted, so the later success brings the count to 1.
    EXPECT_EQ(term.InitCount(), 0);
    term.FailInit("");
    EXPECT_EQ(term.Init(), "");
    EXPECT_EQ(term.InitCount(), 1);
    term.SelectInputMode();
    EXPECT_TRUE(term.InputModeSelected());
    term.Close();
    // Closing a second time is allowed and changes nothing that is checked here.
    term.Close();
    EXPECT_TRUE(term.Closed());
}

TEST(MemoryTerminal, ScriptedInputComesOutInOrder) {
    MemoryTerminal term(3, 2);
    term.PushKey(KeyTab);
    term.PushText("a\xC3\xA9");
    term.PushMouse(2, 1, MouseLeft, ModMotion);
    term.PushError("lost the terminal");
    // One key, two characters, one mouse event and one error: the text is three bytes long, but C3
    // A9 is decoded into the single character E9.
    EXPECT_EQ(term.PendingEvents(), 5u);

    TermEvent ev = term.PollEvent();
    EXPECT_EQ(ev.kind, EventKey);
    EXPECT_EQ(ev.key, KeyTab);
    EXPECT_EQ(ev.ch, 0);
    ev = term.PollEvent();
    EXPECT_EQ(ev.key, 0);
    EXPECT_EQ(ev.ch, 'a');
    ev = term.PollEvent();
    EXPECT_EQ(ev.ch, 0xE9);
    ev = term.PollEvent();
    EXPECT_EQ(ev.kind, EventMouse);
    // The mouse button travels in the key field, next to the position and the modifier.
    EXPECT_EQ(std::make_tuple(ev.mouseX, ev.mouseY, ev.key, ev.mod),
              std::make_tuple(2, 1, MouseLeft, ModMotion));
    ev = term.PollEvent();
    EXPECT_EQ(ev.kind, EventError);
    EXPECT_EQ(ev.err, "lost the terminal");
    EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST(MemoryTerminal, ResizeKeepsTheOverlapAndQueuesAnEvent) {
    MemoryTerminal term(3, 2);
    term.SetCell(0, 0, U'a', ColorRed, ColorBlack);
    term.SetCell(2, 1, U'b', ColorRed, ColorBlack);
    term.Flush();
    term.Resize(2, 3);
    EXPECT_EQ(term.Size(), std::make_pair(2, 3));
    // The overlap of 3x2 and 2x3 is two columns by two rows: 'a' at (0, 0) stays, 'b' in column 2
    // is cut off, and the added row is blank.
    EXPECT_ROWS(term.Rows(), {"a ", "  ", "  "});
    const TermEvent ev = term.PollEvent();
    EXPECT_EQ(ev.kind, EventResize);
    EXPECT_EQ(std::make_pair(ev.width, ev.height), std::make_pair(2, 3));
    term.Flush();
    EXPECT_EQ(term.LastFlushChangedCells(), 6);  // a resized screen is sent whole
}

TEST(MemoryTerminal, PollEventBlocksUntilInputArrives) {
    MemoryTerminal term(3, 2);
    std::atomic<int> received{0};
    std::thread poller([&] {
        for (;;) {
            const TermEvent ev = term.PollEvent();
            if (ev.kind == EventInterrupt) return;
            received.fetch_add(1);
        }
    });
    ASSERT_TRUE(term.WaitUntilInputConsumed());
    EXPECT_EQ(received.load(), 0);
    term.PushChar(U'x');
    term.PushKey(KeyEnter);
    // An emptied queue would not be enough here: the poller raises its count after PollEvent
    // returns, so the check for 2 relies on this wait lasting until it is polling again.
    ASSERT_TRUE(term.WaitUntilInputConsumed());
    EXPECT_EQ(received.load(), 2);
    term.CloseInput();
    poller.join();
    // Closing the input is lasting: a later poll returns an interrupt instead of blocking this
    // thread.
    EXPECT_EQ(term.PollEvent().kind, EventInterrupt);
}

// The main loop's poller is never stopped: when a test replaces the terminal, the old
// one's poller must stay parked rather than wake on freed memory (ASan checks this).
TEST(MemoryTerminal, DestroyedTerminalLeavesItsPollerParked) {
    auto term = std::make_unique<MemoryTerminal>(3, 2);
    std::atomic<bool> returned{false};
    // Detached because this poll is not expected to return, so a join would hang. The thread holds
    // a bare pointer, which leaves the test free to destroy the terminal under it.
    std::thread([&returned, poller = term.get()] {
        poller->PollEvent();
        returned = true;
    }).detach();
    // The poller must be inside PollEvent before the reset; otherwise it would call into an object
    // that is already gone.
    ASSERT_TRUE(term->WaitUntilInputConsumed());
    term.reset();
    EXPECT_FALSE(returned.load());
}

// Run under ThreadSanitizer: a poller reads input while another thread draws and
// flushes and a third reads the screen back.
TEST(MemoryTerminal, DrawingPollingAndReadingBackRunTogether) {
    MemoryTerminal term(20, 5);
    std::atomic<int> received{0};
    std::thread poller([&] {
        while (term.PollEvent().kind != EventInterrupt) received.fetch_add(1);
    });
    std::thread drawer([&] {
        for (int i = 0; i < 200; ++i) {
            term.Clear(ColorWhite, ColorBlack);
            term.SetCell(i % 20, i % 5, U'#', ColorRed, ColorBlue);
            term.Flush();
        }
    });
    std::thread reader([&] {
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(term.Rows(Buffer::Shown).size(), 5u);
            (void)term.FgRows();
            (void)term.Cursor();
        }
    });
    for (int i = 0; i < 100; ++i) term.PushChar(U'a');
    drawer.join();
    reader.join();
    ASSERT_TRUE(term.WaitForFlushCount(200));
    // All 100 characters must be taken before the input is closed, or the count could fall short.
    ASSERT_TRUE(term.WaitUntilInputConsumed());
    EXPECT_EQ(received.load(), 100);
    term.CloseInput();
    poller.join();
}

TEST(ScreenHelper, CropsByCellsAndExplainsMismatches) {
    // The literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the 'c' and 'd' would become part of the escape. The first row has five cells in
    // seven bytes.
    const testsupport::Picture rows = {
        "ab\xE4\xB8\xAD"
        "cd",
        "efghi"};
    EXPECT_ROWS(testsupport::CropRows(rows, 1, 0, 3, 2), {"b\xE4\xB8\xAD"
                                                          "c",
                                                          "fgh"});
    // The crop asks for 9x9 cells from column 3 of the last row and is cut to what exists, the
    // final two cells of "efghi".
    EXPECT_ROWS(testsupport::CropRows(rows, 3, 1, 9, 9), {"hi"});
    const auto result = testsupport::SameRows({"abc"}, {"abd"});
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("> \"abd\""), std::string::npos);
}

}  // namespace
}  // namespace panekit::term
