// The installer window stays responsive while a run logs: log lines only raise the redraw
// flag, so the screen is redrawn per tick of the redraw ticker and not per line, and keys
// typed meanwhile are handled by the main loop. Real main loop on the memory terminal, the
// ticker's tick driven by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "installer/run/globals.h"
#include "installer/window/installer.h"
#include "installer/window/startup.h"
#include "installer/window/ui_flags.h"
#include "panekit/controls/listbox.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "support/running_loop.h"
#include "support/screen.h"

namespace {

using Buffer = panekit::term::MemoryTerminal::Buffer;
using testsupport::Picture;

// One full-screen redraw flushes once, after the top window.
constexpr int kFlushesPerRedraw = 1;
// An event costs at most two redraws: its own and the loop's before the next wait.
constexpr int kFlushesPerEventAtMost = 2 * kFlushesPerRedraw;

std::string LogLine(int i) {
    char line[32];
    std::snprintf(line, sizeof line, "Extract: file%05d", i);
    return line;
}

// The installer window on an 80 x 24 memory terminal with the main loop running.
class ResponsivenessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitProcessValues("1.5.2");
        bl_UiRedraw = false;
        ASSERT_TRUE(panekit::InitLibrary());
        installer = std::make_unique<Installer>();
        installer->CreateView();
        // Building the window raised the flag; the loop's first redraw shows the window.
        bl_UiRedraw = false;
        const int built = terminal().FlushCount();
        loop = std::make_unique<testsupport::RunningLoop>();
        // The loop redraws once before it starts and once before its first wait.
        startFlushes = built + 2 * kFlushesPerRedraw;
        ASSERT_TRUE(terminal().WaitForFlushCount(startFlushes));
    }
    void TearDown() override {
        loop.reset();
        panekit::DeinitLibrary();
        bl_UiRedraw = false;
    }

    panekit::term::MemoryTerminal& terminal() { return screen.terminal(); }

    // The text part of the log's rows as last shown (the scroll bar column left out).
    Picture shownLog() {
        return testsupport::CropRows(terminal().Rows(Buffer::Shown), 1, 10, 75, 7);
    }

    testsupport::TestScreen screen{80, 24};
    std::unique_ptr<Installer> installer;
    std::unique_ptr<testsupport::RunningLoop> loop;
    int startFlushes = 0;
};

// 10,000 lines from another task draw nothing by themselves; one tick then posts one
// redraw, which shows the newest lines, and a second tick posts nothing.
TEST_F(ResponsivenessTest, LogLinesWaitForTheTick) {
    EXPECT_FALSE(UiRedrawTick()) << "a tick without a raised flag posts nothing";

    constexpr int kLines = 10000;
    std::thread run([this] {
        for (int i = 0; i < kLines; ++i) installer->PutLog(LogLine(i));
    });
    run.join();

    EXPECT_EQ(installer->p_LogBox->ItemCount(), kLines);
    EXPECT_TRUE(bl_UiRedraw.load());
    EXPECT_EQ(terminal().FlushCount(), startFlushes) << "log lines redrew the screen";
    EXPECT_EQ(shownLog()[0], std::string(75, ' '));

    EXPECT_TRUE(UiRedrawTick());
    EXPECT_FALSE(bl_UiRedraw.load());
    EXPECT_FALSE(UiRedrawTick()) << "the lines were folded into the one redraw";

    const int redrawn = startFlushes + kFlushesPerEventAtMost;
    ASSERT_TRUE(terminal().WaitForFlushCount(redrawn));
    EXPECT_EQ(terminal().FlushCount(), redrawn);
    Picture expected;
    for (int i = kLines - 7; i < kLines; ++i) {
        std::string row = LogLine(i);
        row.resize(75, ' ');
        expected.push_back(row);
    }
    EXPECT_ROWS(shownLog(), expected);
}

// While a task keeps logging and a ticker keeps redrawing, Arrow Up typed in the log is
// handled: the selection leaves the newest line and then stays one line above the end as
// lines keep arriving. The screen is redrawn per posted event, not per line.
TEST_F(ResponsivenessTest, KeyIsHandledWhileLinesArrive) {
    ASSERT_TRUE(panekit::ActivateControl(installer->p_View, installer->p_LogBox));
    // More lines than rows, so that Arrow Up has somewhere to go whenever it comes.
    constexpr int kFirstLines = 20;
    for (int i = 0; i < kFirstLines; ++i) installer->PutLog(LogLine(i));

    std::atomic<bool> stop{false};
    std::atomic<int> redrawsPosted{0};
    std::thread ticker([&] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (UiRedrawTick()) ++redrawsPosted;
        }
    });

    const auto& log = *installer->p_LogBox;
    int logged = kFirstLines;
    bool handled = false;
    // The run-like task is the only one that adds lines, so between two of its lines the
    // count holds still: right after its own line the newest line is selected, unless the
    // key moved the selection up. It logs until it sees that, or gives up after a while.
    std::thread run([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!handled && std::chrono::steady_clock::now() < giveUp) {
            installer->PutLog(LogLine(logged++));
            handled = log.SelectedItem() == log.ItemCount() - 2;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    terminal().PushKey(panekit::KeyArrowUp);
    run.join();
    // A few more lines: the selection keeps its distance from the end.
    for (int i = 0; i < 10; ++i) installer->PutLog(LogLine(logged++));
    stop = true;
    ticker.join();

    ASSERT_TRUE(handled) << "Arrow Up was not handled while " << logged << " lines arrived";
    EXPECT_EQ(log.SelectedItem(), log.ItemCount() - 2);
    EXPECT_EQ(log.ItemCount(), logged);

    const int events = redrawsPosted + 1;  // the redraws and the key
    EXPECT_LE(terminal().FlushCount(), startFlushes + events * kFlushesPerEventAtMost)
        << logged << " lines, " << redrawsPosted << " redraws posted";
}

}  // namespace
