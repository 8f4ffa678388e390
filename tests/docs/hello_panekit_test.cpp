// Screen tests of the documentation's examples on the memory terminal: hello_panekit's
// window as a picture, the whole program (its own main) driven by keys until it ends, and
// the window in the example theme.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "panekit/core/panekit2_api.h"
#include "panekit/draw/theme.h"
#include "support/screen.h"

// From hello_panekit.cpp, built here with its main renamed, and use_theme.cpp.
void BuildHelloWindow();
int hello_panekit_main();
void UseTheme(const std::string& folder, const std::string& name);

namespace {

using namespace panekit;
using testsupport::TestScreen;
using testsupport::WaitUntil;

bool Shows(TestScreen& screen, const std::string& text) {
    for (const auto& row : screen.terminal().Rows(term::MemoryTerminal::Buffer::Shown)) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(HelloPanekit, WindowPicture) {
    TestScreen screen(44, 12);
    ASSERT_TRUE(InitLibrary());
    BuildHelloWindow();
    RefreshScreen();
    // The window packs from its paddings (2, 2), counted from its corner: the label on
    // row 2, a gap of one row, then the button, which takes the whole inner width.
    EXPECT_ROWS(screen.Rows(), {
                                   "+[_^]= Hello ========================[X]    ",
                                   "|                                      |    ",
                                   "| Hello from panekit.                  |    ",
                                   "|                                      |    ",
                                   "|                                      |    ",
                                   "|                Quit                  |    ",
                                   "|                                      |    ",
                                   "|                                      |    ",
                                   "|                                      |    ",
                                   "+======================================+    ",
                                   "                                            ",
                                   "                                            ",
                               });
    // "panekit" in bold blue: the colour markup of the label.
    EXPECT_ROWS(screen.FgRegion(13, 2, 7, 1), {"BBBBBBB"});
    DeinitLibrary();
}

TEST(HelloPanekit, QuitAsksAndYesEndsTheProgram) {
    TestScreen screen(80, 24);
    auto program = std::async(std::launch::async, hello_panekit_main);
    ASSERT_TRUE(WaitUntil([&] { return Shows(screen, "Quit"); }));

    screen.terminal().PushKey(KeyEnter);  // the focus starts on Quit
    ASSERT_TRUE(WaitUntil([&] { return Shows(screen, "Quit hello_panekit?"); }));
    // The question's default is No; Tab moves the focus to Yes.
    screen.terminal().PushKey(KeyTab);
    screen.terminal().PushKey(KeyEnter);

    ASSERT_EQ(program.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(program.get(), 0);
    EXPECT_TRUE(screen.terminal().Closed());
}

TEST(HelloPanekit, NoKeepsTheProgramRunning) {
    TestScreen screen(80, 24);
    auto program = std::async(std::launch::async, hello_panekit_main);
    ASSERT_TRUE(WaitUntil([&] { return Shows(screen, "Quit"); }));

    screen.terminal().PushKey(KeyEnter);
    ASSERT_TRUE(WaitUntil([&] { return Shows(screen, "Quit hello_panekit?"); }));
    screen.terminal().PushKey(KeyEnter);  // No
    ASSERT_TRUE(WaitUntil([&] { return !Shows(screen, "Quit hello_panekit?"); }));
    EXPECT_EQ(program.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    Stop();
    ASSERT_EQ(program.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(program.get(), 0);
}

TEST(HelloPanekit, NightTheme) {
    TestScreen screen(44, 12);
    ASSERT_TRUE(InitLibrary());
    UseTheme(DOC_EXAMPLES_DIR, "night");
    EXPECT_EQ(SysColor("ButtonBack"), ColorBlue);
    EXPECT_EQ(SysColor("Back"), ColorBlack);             // a reference to ViewBack
    EXPECT_EQ(SysColor("EditBack"), ColorBlue);          // quotes dropped
    EXPECT_EQ(SysColor("EditActiveBack"), ColorCyan);    // the parent's value
    EXPECT_EQ(SysColor("ProgressBack"), ColorBlue);      // not in the file: the parent's
    EXPECT_EQ(SysObject("SingleBorder"), "-|****");

    BuildHelloWindow();
    RefreshScreen();
    // Black window, the focused button's face in the parent's ButtonActiveBack (green),
    // its shadow black.
    EXPECT_ROWS(screen.BgRegion(0, 0, 40, 8), {
                                                  "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                                                  "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                                                  "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                                                  "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                                                  "kkgggggggggggggggggggggggggggggggggggkkk",
                                                  "kkgggggggggggggggggggggggggggggggggggkkk",
                                                  "kkgggggggggggggggggggggggggggggggggggkkk",
                                                  "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
                                              });
    EXPECT_ROWS(screen.FgRegion(2, 2, 11, 1), {"WWWWWWWWWWW"});  // "Hello from ": Text
    DeinitLibrary();
}

}  // namespace
