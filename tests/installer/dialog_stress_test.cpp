// The installation run's dialogs, created, answered and closed from a task of their own
// while the real main loop redraws back to back on the memory terminal: error and warning
// boxes left on screen while the run goes on, the service question answered by keys, and
// the completion dialog pressed and thrown away the moment its OK is seen, as the run does
// when it ends. In the normal build this checks the answers and that every window goes;
// built with ThreadSanitizer it catches a dialog drawn while its children are still being
// added, and a handler that reads a dialog the run has already destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "installer/run/globals.h"
#include "installer/window/installer.h"
#include "installer/window/message_boxes.h"
#include "panekit/controls/listbox.h"
#include "panekit/core/composer.h"
#include "panekit/core/mainloop.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "support/installer_window.h"
#include "support/running_loop.h"

namespace {

using namespace panekit;

constexpr int Rounds = 150;

// Polls briefly: a round waits several times, and the 2 ms steps of WaitUntil would make
// the rounds too few for the time the test may take.
bool waitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

ControlPtr topWindow() { return WindowManager().topWindow(); }

bool onStack(const ControlPtr& window) {
    const auto list = WindowManager().getWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

// How the user answers the service question.
struct QuestionCase {
    int defaultButton;
    std::vector<KeyCode> keys;
    int expected;
};

// The composer's close command, then Esc so that no prefix stays pending for the next box;
// it releases a run that waits for a dialog whose keys were lost.
const std::vector<KeyCode> CloseKeys = {KeyCtrlW, KeyCtrlC, KeyEsc};

// Enter on the focused button.
const std::vector<QuestionCase> QuestionCases = {
    {1, {KeyEnter}, YES},
    {2, {KeyEnter}, NO},
};

class DialogStressTest : public testsupport::InstallerWindowTest {
  protected:
    void SetUp() override {
        InstallerWindowTest::SetUp();
        if (HasFatalFailure()) return;
        loop = std::make_unique<testsupport::RunningLoop>();
        // Redraws back to back: each hand-over returns once the loop has taken the event,
        // and the loop redraws for the event and again before its next wait.
        pump = std::thread([this] {
            const auto commands = panekit::loop.Commands();
            while (!stopPump.load()) _putEvent(BareEvent(EventRedraw), commands);
        });
    }
    void TearDown() override {
        stopPump = true;
        if (pump.joinable()) pump.join();
        loop.reset();
        InstallerWindowTest::TearDown();
    }

    // Plays the user: waits until `window` is the top window, types the keys and waits
    // until it has left the stack.
    ::testing::AssertionResult answer(const std::function<ControlPtr()>& window,
                                      const std::vector<KeyCode>& keys) {
        ControlPtr shown;
        if (!waitFor([&] {
                shown = window();
                return shown && topWindow() == shown;
            })) {
            return ::testing::AssertionFailure() << "the dialog never came on top";
        }
        for (KeyCode key : keys) screen.terminal().PushKey(key);
        if (!waitFor([&] { return !onStack(shown); })) {
            // Closed through the composer, so that a run waiting for it goes on.
            for (KeyCode key : CloseKeys) screen.terminal().PushKey(key);
            return ::testing::AssertionFailure() << "the dialog stayed after the keys";
        }
        return ::testing::AssertionSuccess();
    }

    // The top window when it is a dialog with this title, else null.
    std::function<ControlPtr()> topTitled(const std::string& title) {
        return [this, title]() -> ControlPtr {
            auto top = topWindow();
            if (!top || top == installer->p_View) return nullptr;
            return top->Title() == title ? top : nullptr;
        };
    }

    std::unique_ptr<testsupport::RunningLoop> loop;
    std::atomic<bool> stopPump{false};
    std::thread pump;
};

// One task does per round what a run does with its dialogs: an error and a warning box
// that stay up while it goes on, the service question (Yes or No), then the two
// boxes dismissed, and the completion dialog with and without its check box, destroyed as
// soon as its OK is seen.
TEST_F(DialogStressTest, RunDialogsWhileTheLoopRedraws) {
    const std::string errorTitle = Title("Error", "<b:red><c:white>");
    const std::string warningTitle = Title("Warning", "<b:yellow><c:white>");

    auto run = std::async(std::launch::async, [&] {
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            ErrorMsgBox(*installer, "disk full " + std::to_string(round));
            WarningMsgBox(*installer, "Cannot downgrade to previous versions.");

            const QuestionCase& question = QuestionCases[round % QuestionCases.size()];
            auto user = std::async(std::launch::async, [&] {
                return answer(topTitled(TITLE), question.keys);
            });
            EXPECT_EQ(ConfirmationMsgBox2("Run as Linux service to start ?",
                                          question.defaultButton),
                      question.expected);
            EXPECT_TRUE(user.get());

            EXPECT_TRUE(answer(topTitled(warningTitle), {KeyEnter}));
            EXPECT_TRUE(answer(topTitled(errorTitle), {KeyEnter}));

            auto dialog = std::make_unique<CompleteDialog>();
            dialog->bl_RunManagement = round % 2 == 0;
            auto presser = std::async(std::launch::async, [&] {
                return answer(topTitled(TITLE), {KeyEnter});
            });
            dialog->CreateView();
            const ControlPtr view = dialog->p_View;
            // What GetRunMan waits for, in short steps and without a lock, as it does.
            EXPECT_TRUE(waitFor([&] { return dialog->bl_OKClick.load(); }));
            EXPECT_EQ(dialog->GetRunMan(), dialog->bl_RunManagement);
            // The run ends at once; the window was gone before the flag was up.
            dialog.reset();
            EXPECT_FALSE(onStack(view));
            EXPECT_TRUE(presser.get());
            if (::testing::Test::HasFailure()) return;
        }
    });
    ASSERT_EQ(run.wait_for(std::chrono::minutes(5)), std::future_status::ready);
    run.get();

    EXPECT_EQ(WindowManager().getWindowList(), ControlList{installer->p_View});
    ASSERT_EQ(installer->p_LogBox->ItemCount(), 2 * Rounds);
    EXPECT_EQ(installer->p_LogBox->Item(2 * Rounds - 2).first,
              "[ERROR]disk full " + std::to_string(Rounds - 1));
    EXPECT_EQ(installer->p_LogBox->Item(2 * Rounds - 1).first,
              "[WARNING]Cannot downgrade to previous versions.");
}

}  // namespace
