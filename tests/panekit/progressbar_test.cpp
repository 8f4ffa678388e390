// The progress bar: values, limits, the title template, and its drawing.
#include "panekit/controls/progressbar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/screen.h"

namespace panekit {
namespace {

using testsupport::TestScreen;

std::string Repeat(char c, int n) { return std::string(n, c); }

TEST(ProgressBarTest, CreationDefaults) {
    auto bar = CreateProgressBar(nullptr, AutoSize, AutoSize, -1);
    EXPECT_EQ(bar->Size(), std::make_pair(10, 1));
    EXPECT_EQ(bar->Constraints(), std::make_pair(10, 1));
    EXPECT_EQ(bar->Limits(), std::make_pair(std::int64_t{0}, std::int64_t{10}));
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(bar->Align(), AlignCenter);
    EXPECT_FALSE(bar->TabStop());
    EXPECT_EQ(bar->Scale(), 0);
}

TEST(ProgressBarTest, ValueIsKeptWithinTheLimits) {
    auto bar = CreateProgressBar(nullptr, 10, 1, Fixed);
    bar->SetLimits(0, 100);
    std::atomic<bool> redraw{false};
    const struct {
        std::int64_t pos, stored;
    } cases[] = {{50, 50}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
    for (const auto& tc : cases) {
        redraw = false;
        bar->SetValue(tc.pos, &redraw);
        EXPECT_EQ(bar->Value(), tc.stored) << tc.pos;
        EXPECT_TRUE(redraw.load());
    }
    bar->SetValue(7, nullptr);  // no flag to raise
    EXPECT_EQ(bar->Value(), 7);

    bar->SetLimits(10, 20);  // the value follows the limits
    EXPECT_EQ(bar->Value(), 10);
    bar->SetValue(20, nullptr);
    bar->SetLimits(0, 15);
    EXPECT_EQ(bar->Value(), 15);
}

// The installer's bar: 70 columns, 0 to 100, "{{value}}%". At 50, 35 cells are filled;
// "50%" is centred with shift (70 - 3) / 2 = 33, so "50" lies over the filled part
// (columns 33, 34) and "%" over the empty part (column 35).
TEST(ProgressBarTest, InstallerBarAtHalfWay) {
    TestScreen screen(70, 1);
    auto bar = CreateProgressBar(nullptr, 70, 1, Fixed);
    bar->SetLimits(0, 100);
    bar->SetTitle("{{value}}%");
    bar->SetValue(50, nullptr);
    bar->Draw();
    EXPECT_ROWS(screen.Rows(), {Repeat('|', 33) + "50%" + Repeat(' ', 34)});
    // Filled cells yellow bold, empty ones yellow, the title white.
    EXPECT_ROWS(screen.FgRows(), {Repeat('Y', 33) + "www" + Repeat('y', 34)});

    // With distinct back colours the split of the title shows.
    bar->SetActiveBackColor(ColorGreen);
    bar->SetBackColor(ColorRed);
    bar->Draw();
    EXPECT_ROWS(screen.BgRows(), {Repeat('g', 35) + Repeat('r', 35)});
}

TEST(ProgressBarTest, FilledCellsAndTitles) {
    const struct {
        const char* name;
        int width;
        std::int64_t min, max, value;
        const char* title;
        Align align;
        std::string row;
    } cases[] = {
        // 30 percent of 7 columns is 2.1 cells: 2.
        {"default limits", 7, 0, 10, 3, "", AlignCenter, "||     "},
        {"full", 6, 0, 100, 150, "", AlignCenter, "||||||"},
        {"empty", 6, 0, 100, -5, "", AlignCenter, "      "},
        // 25 percent of 20 columns: 5 cells, the title from column 4.
        {"all placeholders", 20, 10, 30, 15, "{{percent}}:{{value}}/{{min}}-{{max}}", AlignCenter,
         "||||25:15/10-30     "},
        {"twice", 9, 0, 10, 5, "{{value}}+{{value}}", AlignCenter, "|||5+5   "},
        {"cut to the width", 4, 0, 10, 10, "abcdefg", AlignCenter, "abcd"},
        {"right aligned", 8, 0, 10, 0, "ab", AlignRight, "      ab"},
        {"left aligned", 8, 0, 10, 10, "ab", AlignLeft, "ab||||||"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestScreen screen(tc.width, 1);
        auto bar = CreateProgressBar(nullptr, tc.width, 1, Fixed);
        bar->SetLimits(tc.min, tc.max);
        bar->SetValue(tc.value, nullptr);
        bar->SetTitle(tc.title);
        bar->SetAlign(tc.align);
        bar->Draw();
        EXPECT_ROWS(screen.Rows(), {tc.row});
    }
}

// A title longer than the bar is cut to the bar's width; on a full bar all of it lies
// on the filled colours.
TEST(ProgressBarTest, TitleOnAFullBarTakesTheFilledColours) {
    TestScreen screen(4, 1);
    auto bar = CreateProgressBar(nullptr, 4, 1, Fixed);
    bar->SetValue(10, nullptr);
    bar->SetTitle("abcdefg");
    bar->SetActiveBackColor(ColorGreen);
    bar->SetBackColor(ColorRed);
    bar->Draw();
    EXPECT_ROWS(screen.Rows(), {"abcd"});
    EXPECT_ROWS(screen.BgRows(), {"gggg"});

    bar->SetValue(0, nullptr);  // and on an empty bar the empty ones
    bar->Draw();
    EXPECT_ROWS(screen.BgRows(), {"rrrr"});
}

TEST(ProgressBarTest, EveryRowIsFilledAndTheTitleIsOnTheFirst) {
    TestScreen screen(6, 3);
    auto bar = CreateProgressBar(nullptr, 6, 2, Fixed);
    bar->SetPos(0, 1);
    bar->SetValue(5, nullptr);
    bar->SetTitle("ab");
    bar->Draw();
    EXPECT_ROWS(screen.Rows(), {"      ", "||ab  ", "|||   "});
}

TEST(ProgressBarTest, EmptyRangeOrHiddenBarDrawsNothing) {
    TestScreen screen(6, 1);
    auto bar = CreateProgressBar(nullptr, 6, 1, Fixed);
    bar->SetLimits(5, 5);
    bar->SetTitle("x");
    bar->Draw();
    EXPECT_ROWS(screen.BgRows(), {"......"});

    bar->SetLimits(0, 10);
    bar->SetVisible(false);
    bar->Draw();
    EXPECT_ROWS(screen.BgRows(), {"......"});
}

// The installation task moves the bar while the main loop draws it.
TEST(ProgressBarTest, ValueMayChangeWhileTheBarIsDrawn) {
    TestScreen screen(10, 1);
    auto bar = CreateProgressBar(nullptr, 10, 1, Fixed);
    bar->SetLimits(0, 100);
    std::atomic<bool> redraw{false};
    std::thread mover([&] {
        for (int v = 0; v <= 100; v++) bar->SetValue(v, &redraw);
    });
    for (int i = 0; i < 200; i++) bar->Draw();
    mover.join();
    bar->Draw();
    EXPECT_ROWS(screen.Rows(), {"||||||||||"});
    EXPECT_TRUE(redraw.load());
}

}  // namespace
}  // namespace panekit
