// The installer without its terminal: the record of the loss and its waits, the log file
// it leaves beside the package, and the window's questions and completion dialog once
// nobody can answer them. The window's cases run in a child process each (the loss is
// recorded once per process, for good).
#include "installer/window/terminal_loss.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "installer/window/message_boxes.h"
#include "panekit/controls/listbox.h"
#include "support/installer_window.h"
#include "support/temp_tree.h"

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(TerminalLossTest, IsRecordedOnceWithItsReason) {
    TerminalLoss loss;
    EXPECT_FALSE(loss.Lost());
    EXPECT_EQ(loss.Reason(), "");
    EXPECT_TRUE(loss.Record("a hangup (SIGHUP)", 1));
    EXPECT_FALSE(loss.Record("the terminal has gone (end of input)", 0));
    EXPECT_TRUE(loss.Lost());
    EXPECT_EQ(loss.Reason(), "a hangup (SIGHUP)");
    EXPECT_EQ(loss.Signal(), 1);
    EXPECT_TRUE(loss.ClaimEnd());
    EXPECT_FALSE(loss.ClaimEnd());
}

TEST(TerminalLossTest, AWaitEndsWithTheAnswerOrWithTheLoss) {
    {
        TerminalLoss loss;
        std::atomic<bool> answered{false};
        auto waiting = std::async(std::launch::async,
                                  [&] { loss.WaitUntil([&] { return answered.load(); }); });
        answered = true;
        loss.Wake();
        EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready) << "the answer was missed";
        EXPECT_FALSE(loss.Lost());
    }
    {
        TerminalLoss loss;
        auto waiting =
            std::async(std::launch::async, [&] { loss.WaitUntil([] { return false; }); });
        loss.Record("a request to end (SIGTERM)", 15);
        EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready) << "the loss was missed";
    }
}

TEST(UnattendedLogTest, IsWrittenBesideThePackageAndReplacesAnEarlierOne) {
    testsupport::TempTree tree;
    const std::string path = UnattendedLogPath(tree.Path("orvantis-installer"));
    EXPECT_EQ(path, tree.Path("orvantis-installer.log"));
    EXPECT_EQ(WriteUnattendedLog(path, "a much longer earlier log\n"), "");
    EXPECT_EQ(WriteUnattendedLog(path, "line 1\nline 2\n"), "");
    EXPECT_EQ(ReadFile(path), "line 1\nline 2\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The installer runs as root in a folder others may write to: whatever stands in the log's
// place that is not a plain file of its own is left alone.
TEST(UnattendedLogTest, RefusesWhatIsNotAPlainFileOfItsOwn) {
    testsupport::TempTree tree;
    const std::string target = tree.Path("precious");
    std::ofstream(target) << "keep me";
    const std::string path = tree.Path("orvantis-installer.log");
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error;
    } cases[] = {
        {"a symbolic link", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); },
         "open " + path + ": Too many levels of symbolic links"},
        {"a second name of another file", [&] { ASSERT_EQ(link(target.c_str(), path.c_str()), 0); },
         path + ": not a file of the installer's own; the log was not written there"},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "open " + path + ": No such device or address"},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         "open " + path + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(path.c_str());
        rmdir(path.c_str());
        c.make();
        EXPECT_EQ(WriteUnattendedLog(path, "log\n"), c.error);
        EXPECT_EQ(ReadFile(target), "keep me");
    }
}

// Ends the child: 0 when every check held, else 1 after naming the first that did not.
#define CHILD_CHECK(condition)                                                   \
    do {                                                                         \
        if (!(condition)) {                                                      \
            std::fputs("failed: " #condition "\n", stderr);                      \
            _exit(1);                                                            \
        }                                                                        \
    } while (0)

class InstallerWithoutTerminalDeathTest : public testsupport::InstallerWindowTest {};

// A question on the screen when the terminal goes is answered No for the user, and the
// log says so; later questions and the completion dialog are not shown at all.
TEST_F(InstallerWithoutTerminalDeathTest, QuestionsAreAnsweredNoAndNothingWaitsForTheUser) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto asked = std::async(std::launch::async, [this] {
                return installer->ConfirmationMsgBox2("Run as Linux service to start ?", YES);
            });
            while (panekit::WindowManager().getWindowList().size() < 2) std::this_thread::yield();
            CHILD_CHECK(installer->StopReason().empty());
            TheTerminalLoss().Record("a hangup (SIGHUP)", 1);
            CHILD_CHECK(asked.wait_for(10s) == std::future_status::ready);
            CHILD_CHECK(asked.get() == NO);
            const auto last = installer->p_LogBox->ItemCount() - 1;
            CHILD_CHECK(installer->p_LogBox->Item(last).first ==
                        "Run as Linux service to start ? No (answered without the window)");

            const size_t windows = panekit::WindowManager().getWindowList().size();
            CHILD_CHECK(installer->ConfirmationMsgBox2("Another question ?", YES) == NO);
            CHILD_CHECK(!installer->ShowCompleteDialog(true));
            CHILD_CHECK(panekit::WindowManager().getWindowList().size() == windows);
            CHILD_CHECK(installer->StopReason() ==
                        "The installation was stopped before it changed the destination: a "
                        "hangup (SIGHUP)");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The completion dialog on the screen when the terminal goes: nobody will press its OK.
TEST_F(InstallerWithoutTerminalDeathTest, TheCompletionDialogStopsWaitingForItsOK) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CompleteDialog dialog;
            dialog.bl_RunManagement = true;
            dialog.CreateView();
            auto waited = std::async(std::launch::async, [&] { return dialog.GetRunMan(); });
            CHILD_CHECK(waited.wait_for(50ms) == std::future_status::timeout);
            TheTerminalLoss().Record("the terminal has gone (end of input)", 0);
            CHILD_CHECK(waited.wait_for(10s) == std::future_status::ready);
            // The box was left checked, but the management setup needs the terminal.
            CHILD_CHECK(!waited.get());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
