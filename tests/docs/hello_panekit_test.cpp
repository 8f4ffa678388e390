// Screen tests of hello_panekit on the memory terminal: its window as a picture, and the
// whole program (its own main) driven by keys until it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "panekit/panekit2_api.h"
#include "support/screen.h"

// From hello_panekit.cpp, built here with its main renamed.
void BuildHelloWindow();
int hello_panekit_main();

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
    EXPECT_ROWS(screen.Rows(), {
                                   "+[_^]= Hello =========================[X]    ",
                                   "|                                      |    ",
                                   "| Hello from panekit.                  |    ",
                                   "|                                      |    ",
                                   "| Quit                                 |    ",
                                   "|                                      |    ",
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

}  // namespace
