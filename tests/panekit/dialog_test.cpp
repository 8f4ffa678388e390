// The confirmation dialog: its layout on the screen, and answers given through the real
// main loop with keys and the mouse from the memory terminal.
#include "panekit/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "support/running_loop.h"
#include "support/screen.h"

namespace panekit {
namespace {

using testsupport::Picture;
using Buffer = term::MemoryTerminal::Buffer;

constexpr auto Deadline = std::chrono::seconds(10);

// An 80 x 24 screen with the library started on it and a main window under the dialogs,
// as in the installer: closing a dialog must not close the last window.
class DialogTest : public ::testing::Test {
  protected:
    DialogTest() : screen(80, 24) {
        InitLibrary();
        mainWindow = WindowManager().AddWindow(0, 0, 80, 24, "Main");
    }
    // Dialogs still open are closed, so that each lets go of its window.
    ~DialogTest() override {
        for (const auto& window : WindowManager().getWindowList()) {
            if (window != mainWindow) WindowManager().DestroyWindow(window);
        }
        initComposer();
    }

    term::MemoryTerminal& terminal() { return screen.terminal(); }

    // Opens a dialog while the loop runs, and posts the redraw that the installer's
    // ticker turns the raised flag into.
    ConfirmationDialogPtr openWhileRunning(const std::string& question,
                                           const std::vector<std::string>& captions,
                                           int defaultButton) {
        std::atomic<bool> redraw{false};
        auto dlg = CreateConfirmationDialog("T", question, captions, defaultButton, &redraw);
        if (redraw.load()) PutEvent(BareEvent(EventRedraw));
        return dlg;
    }

    // Waits until the shown screen holds text at row y, column x.
    bool shows(int x, int y, const std::string& text) {
        return testsupport::WaitUntil([&] {
            return testsupport::CropRows(terminal().Rows(Buffer::Shown), x, y,
                                         static_cast<int>(text.size()), 1) == Picture{text};
        });
    }

    testsupport::TestScreen screen;
    std::shared_ptr<Window> mainWindow;
};

// Records the close callback's calls; the first one hands over the result. The callback
// shares the recorder, so it may finish on the loop's task after the test moved on.
struct CloseRecorder {
    std::atomic<int> calls{0};
    std::promise<std::int64_t> result;
    std::future<std::int64_t> answered = result.get_future();

    static std::shared_ptr<CloseRecorder> On(const ConfirmationDialogPtr& dlg) {
        auto recorder = std::make_shared<CloseRecorder>();
        dlg->OnClose([recorder, dlg] {
            if (recorder->calls.fetch_add(1) == 0) recorder->result.set_value(dlg->Result());
        });
        return recorder;
    }

    // The result, or DialogAlive when the callback did not come in time.
    std::int64_t Wait() {
        if (answered.wait_for(Deadline) != std::future_status::ready) {
            ADD_FAILURE() << "the dialog did not end";
            return DialogAlive;
        }
        return answered.get();
    }
};

// The dialog with its window's corner at (28, 4) on an 80 x 24 screen, 40 x 13 cells:
// a blank row, the question row (5 rows), a blank row, the button row (4 rows).
TEST_F(DialogTest, TwoButtonsOnAnEightyByTwentyFourScreen) {
    auto dlg = CreateConfirmationDialog("Question", "Keep the data?", {"Yes", "No"}, 2, nullptr);
    RefreshScreen();

    EXPECT_EQ(dlg->View->Pos(), std::make_pair(28, 4));
    EXPECT_EQ(dlg->View->Size(), std::make_pair(40, 13));
    EXPECT_ROWS(screen.Region(28, 4, 40, 13), {
                                                  "+[_^]=Question=======================[X]",
                                                  "|                                      |",
                                                  "| Keep the data?                       |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|        Yes             No            |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "+======================================+",
                                              });
    // Button faces are 8 x 3 on green; the last column and row of each button stay free.
    EXPECT_ROWS(screen.BgRegion(28, 11, 40, 6), {
                                                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                                    "wwwwwwwggggggggwwwwwwwggggggggwwwwwwwwww",
                                                    "wwwwwwwggggggggwwwwwwwggggggggwwwwwwwwww",
                                                    "wwwwwwwggggggggwwwwwwwggggggggwwwwwwwwww",
                                                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                                    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
                                                });
    // "No" has the focus: white bold text; "Yes" black.
    EXPECT_ROWS(screen.FgRegion(35, 13, 8, 1), {"kkkkkkkk"});
    EXPECT_ROWS(screen.FgRegion(50, 13, 8, 1), {"WWWWWWWW"});
}

TEST_F(DialogTest, OneOkButtonAndAWrappedQuestion) {
    // An empty caption list gives "OK"; the question wraps at the label's 36 columns and
    // at line feeds.
    auto dlg = CreateConfirmationDialog(
        "<b:red><c:white> Error ",
        "The destination folder could not be created because the disk is full.\nRetry?", {}, 0,
        nullptr);
    RefreshScreen();
    EXPECT_ROWS(screen.Region(28, 4, 40, 13), {
                                                  "+[_^]= Error ========================[X]",
                                                  "|                                      |",
                                                  "| The destination folder could not be  |",
                                                  "| created because the disk is full.    |",
                                                  "| Retry?                               |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "|                 OK                   |",
                                                  "|                                      |",
                                                  "|                                      |",
                                                  "+======================================+",
                                              });
    EXPECT_ROWS(screen.BgRegion(28, 4, 14, 1), {"wwwwwwrrrrrrrw"});  // the title's colour tags
    EXPECT_ROWS(screen.FgRegion(43, 13, 8, 1), {"WWWWWWWW"});
}

TEST_F(DialogTest, OnlyTheFirstThreeCaptionsBecomeButtons) {
    auto dlg =
        CreateConfirmationDialog("Pick", "Which one?", {"One", "Two", "Three", "Four"}, 3, nullptr);
    RefreshScreen();
    EXPECT_ROWS(screen.Region(28, 13, 40, 1), {"|    One        Two       Three        |"});
    EXPECT_ROWS(screen.FgRegion(31, 13, 8, 1), {"kkkkkkkk"});
    EXPECT_ROWS(screen.FgRegion(53, 13, 8, 1), {"WWWWWWWW"});  // the third has the focus
}

TEST_F(DialogTest, ModalOnTopCornerFromTheTerminalSizeAndRedrawRaised) {
    testsupport::TestScreen wide(101, 31);
    InitLibrary();
    mainWindow = WindowManager().AddWindow(0, 0, 101, 31, "Main");
    std::atomic<bool> redraw{false};
    auto dlg = CreateConfirmationDialog("T", "Q", {"OK"}, 1, &redraw);
    EXPECT_EQ(dlg->View->Pos(), std::make_pair(38, 7));  // 101 / 2 - 12, 31 / 2 - 8
    EXPECT_TRUE(dlg->View->Modal());
    EXPECT_EQ(WindowManager().topWindow(), dlg->View);
    EXPECT_TRUE(redraw.load());
    EXPECT_EQ(dlg->Result(), DialogAlive);
}

// Answers given through the running main loop.

struct EnterCase {
    std::vector<std::string> captions;
    int defaultButton;
    std::int64_t result;
};

class DialogAnswerTest : public DialogTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(DialogAnswerTest, EnterChoosesTheFocusedButton) {
    testsupport::RunningLoop loop;
    auto dlg = CreateConfirmationDialog("T", "Sure?", GetParam().captions, GetParam().defaultButton,
                                        nullptr);
    auto recorder = CloseRecorder::On(dlg);

    terminal().PushKey(KeyEnter);
    EXPECT_EQ(recorder->Wait(), GetParam().result);
    loop.Stop();
    EXPECT_EQ(recorder->calls.load(), 1);
    EXPECT_EQ(WindowManager().getWindowList(), ControlList{mainWindow});
}

// Named by the captions and the default button, such as "YesNo_default2".
std::string caseName(const EnterCase& c) {
    std::string name;
    for (const auto& caption : c.captions) name += caption;
    return (name.empty() ? "None" : name) + "_default" + std::to_string(c.defaultButton);
}
void PrintTo(const EnterCase& c, std::ostream* os) { *os << caseName(c); }
std::string enterCaseName(const ::testing::TestParamInfo<EnterCase>& info) {
    return caseName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Defaults, DialogAnswerTest,
                         ::testing::Values(EnterCase{{}, 0, DialogButton1},
                                           EnterCase{{"Yes", "No"}, 1, DialogButton1},
                                           EnterCase{{"Yes", "No"}, 2, DialogButton2},
                                           EnterCase{{"Yes", "No"}, 3, DialogButton1},
                                           EnterCase{{"A", "B", "C"}, 3, DialogButton3},
                                           EnterCase{{"A", "B", "C", "D"}, 0, DialogButton1}),
                         enterCaseName);

TEST_F(DialogTest, TabMovesToTheNextButtonBeforeEnter) {
    testsupport::RunningLoop loop;
    auto dlg = CreateConfirmationDialog("T", "Sure?", {"Yes", "No", "Later"}, 2, nullptr);
    auto recorder = CloseRecorder::On(dlg);

    terminal().PushKey(KeyTab);
    terminal().PushKey(KeyEnter);
    EXPECT_EQ(recorder->Wait(), DialogButton3);
}

TEST_F(DialogTest, MouseClickOnAButtonAnswersWithItsNumber) {
    testsupport::RunningLoop loop;
    auto dlg = CreateConfirmationDialog("T", "Sure?", {"Yes", "No"}, 2, nullptr);
    auto recorder = CloseRecorder::On(dlg);

    terminal().PushMouse(37, 13, MouseLeft);  // on "Yes", which does not have the focus
    terminal().PushMouse(37, 13, MouseRelease);
    EXPECT_EQ(recorder->Wait(), DialogButton1);
    loop.Stop();
    EXPECT_EQ(recorder->calls.load(), 1);
}

// Closing without a button: the close shortcut and the window's close button ask the
// window (X = 1) and then remove it; the dialog must neither remove it twice nor call
// its callback twice.
TEST_F(DialogTest, ClosingTheWindowGivesDialogClosedOnce) {
    struct Way {
        const char* name;
        std::function<void(term::MemoryTerminal&)> close;
    };
    const std::vector<Way> ways = {
        {"Ctrl+W Ctrl+C",
         [](term::MemoryTerminal& t) {
             t.PushKey(KeyCtrlW);
             t.PushKey(KeyCtrlC);
         }},
        {"close button",
         [](term::MemoryTerminal& t) {
             t.PushMouse(66, 4, MouseLeft);  // the "X" of "[X]" ending at column 67
             t.PushMouse(66, 4, MouseRelease);
         }},
    };
    std::vector<std::shared_ptr<CloseRecorder>> closed;
    testsupport::RunningLoop loop;  // one loop: a second one would poll the same input
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto dlg = openWhileRunning("Sure?", {"Yes", "No"}, 1);
        auto recorder = CloseRecorder::On(dlg);
        ASSERT_TRUE(shows(30, 6, "Sure?"));

        way.close(terminal());
        EXPECT_EQ(recorder->Wait(), DialogClosed);
        ASSERT_TRUE(shows(0, 0, "+[_^]=Main"));  // the main window is on top again
        EXPECT_EQ(dlg->Result(), DialogClosed);
        EXPECT_EQ(WindowManager().getWindowList(), ControlList{mainWindow});
        closed.push_back(recorder);
    }
    loop.Stop();
    for (const auto& recorder : closed) EXPECT_EQ(recorder->calls.load(), 1);
    EXPECT_TRUE(mainWindow->Active());
}

// Removing the dialog's window from outside (DestroyWindow) closes it the same way.
TEST_F(DialogTest, DestroyingTheWindowFromOutsideCountsAsClosed) {
    auto dlg = CreateConfirmationDialog("T", "Sure?", {"Yes"}, 1, nullptr);
    auto recorder = CloseRecorder::On(dlg);
    WindowManager().DestroyWindow(dlg->View);
    EXPECT_EQ(dlg->Result(), DialogClosed);
    EXPECT_EQ(recorder->calls.load(), 1);
    EXPECT_EQ(WindowManager().getWindowList(), ControlList{mainWindow});
}

// The installer asks from its own task and blocks until the answer arrives, while the
// main loop draws and dispatches.
TEST_F(DialogTest, AskedFromAnotherTaskThatWaitsForTheAnswer) {
    testsupport::RunningLoop loop;
    std::atomic<bool> redraw{false};
    auto asked = std::async(std::launch::async, [&redraw] {
        auto closed = std::make_shared<std::promise<void>>();
        auto done = closed->get_future();
        auto dlg = CreateConfirmationDialog("T", "Run as a service?", {"Yes", "No"}, 1, &redraw);
        dlg->OnClose([closed] { closed->set_value(); });
        done.wait();
        return dlg->Result();
    });
    // What the installer's redraw ticker does with the raised flag.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return redraw.load(); }));
    PutEvent(BareEvent(EventRedraw));
    EXPECT_TRUE(shows(30, 6, "Run as a service?"));
    terminal().PushKey(KeyArrowDown);  // moves the focus like Tab
    terminal().PushKey(KeyEnter);
    ASSERT_EQ(asked.wait_for(Deadline), std::future_status::ready);
    EXPECT_EQ(asked.get(), DialogButton2);
}

// A callback installed after the dialog has ended still hears of it, once; a callback
// that already heard is not called again when replaced.
TEST_F(DialogTest, CallbackInstalledLateStillRunsOnce) {
    auto dlg = CreateConfirmationDialog("T", "Sure?", {"Yes"}, 1, nullptr);
    WindowManager().DestroyWindow(dlg->View);
    ASSERT_EQ(dlg->Result(), DialogClosed);

    int late = 0;
    dlg->OnClose([&] { ++late; });
    EXPECT_EQ(late, 1);
    int replaced = 0;
    dlg->OnClose([&] { ++replaced; });
    EXPECT_EQ(replaced, 0);
}

}  // namespace
}  // namespace panekit
