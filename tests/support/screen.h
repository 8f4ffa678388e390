// Screen tests on the in-memory terminal.
//
//   testsupport::TestScreen screen(20, 4);      // memory terminal 20 x 4 installed as
//                                               // the process terminal, theme reset,
//                                               // canvas initialised on it
//   panekit::canvas.DrawFrame(0, 0, 5, 3, panekit::BorderThin);
//   EXPECT_ROWS(screen.Region(0, 0, 5, 3), {
//       "+---+",
//       "|   |",
//       "+---+",
//   });
//   EXPECT_ROWS(screen.FgRows(), {...});        // colour letters, see memory_terminal.h
//
// Rows() reads the back buffer (what drawing wrote; the canvas never flushes). Use
// terminal().Rows(MemoryTerminal::Buffer::Shown) for what the last flush showed.
// Another TestScreen replaces the terminal; keep one per test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panekit/term/memory_terminal.h"

namespace testsupport {

// Rows of a screen, top first.
using Picture = std::vector<std::string>;

class TestScreen {
  public:
    // Installs a fresh MemoryTerminal, calls panekit::initThemeManager() and
    // panekit::initCanvas() on it.
    TestScreen(int width, int height);

    panekit::term::MemoryTerminal& terminal() { return *term; }
    std::shared_ptr<panekit::term::MemoryTerminal> shared() { return term; }

    Picture Rows() const;
    Picture FgRows() const;
    Picture BgRows() const;
    // The w x h block at (x, y) of the text / colour rows, in cells.
    Picture Region(int x, int y, int w, int h) const;
    Picture FgRegion(int x, int y, int w, int h) const;
    Picture BgRegion(int x, int y, int w, int h) const;

  private:
    std::shared_ptr<panekit::term::MemoryTerminal> term;
};

// Cuts the w x h block at (x, y) out of rows, counting code points (cells), not bytes.
Picture CropRows(const Picture& rows, int x, int y, int w, int h);

// Compares two pictures; on a mismatch prints both with the differing rows marked.
::testing::AssertionResult SameRows(const Picture& actual, const Picture& expected);

// Polls condition until it holds or the deadline passes (no timing assertions).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace testsupport

#define EXPECT_ROWS(actual, ...) \
    EXPECT_TRUE(::testsupport::SameRows((actual), ::testsupport::Picture(__VA_ARGS__)))
#define ASSERT_ROWS(actual, ...) \
    ASSERT_TRUE(::testsupport::SameRows((actual), ::testsupport::Picture(__VA_ARGS__)))
