// An application that handles the end of its terminal itself (OnTerminalLost): a terminal
// error and the ending signals reach its handler, once, instead of ending the program, and
// the main loop goes on. Each case runs in a child process of its own (the handler and the
// signal dispositions are the process's), and the child's exit status tells the outcome.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "panekit/core/panekit2_api.h"
#include "panekit/term/memory_terminal.h"

namespace {

using namespace panekit;
using namespace std::chrono_literals;

// Says what reached the handler on standard error, then ends the child with `status`.
TerminalLostHandler AnnounceAndExit(int status) {
    return [status](const std::string& reason, int signal) {
        const std::string line = "lost: " + reason + " (signal " + std::to_string(signal) + ")\n";
        ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
        _exit(status);
    };
}

void StartOnMemoryTerminal(const std::shared_ptr<term::MemoryTerminal>& terminal) {
    term::InstallTerminal(terminal);
    InitLibrary();
}

TEST(TerminalLostDeathTest, ATerminalErrorGoesToTheHandlerInsteadOfEndingTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto terminal = std::make_shared<term::MemoryTerminal>(10, 3);
            StartOnMemoryTerminal(terminal);
            OnTerminalLost(AnnounceAndExit(7));
            terminal->PushError("reading the terminal failed: Input/output error");
            MainLoop(nullptr);
        },
        ::testing::ExitedWithCode(7),
        "^lost: reading the terminal failed: Input/output error \\(signal 0\\)\n$");
}

TEST(TerminalLostDeathTest, EndingSignalsGoToTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int signal;
        const char* said;
    } cases[] = {
        {SIGHUP, "^lost: a hangup \\(SIGHUP\\) \\(signal 1\\)\n$"},
        {SIGTERM, "^lost: a request to end \\(SIGTERM\\) \\(signal 15\\)\n$"},
        {SIGINT, "^lost: an interrupt \\(SIGINT\\) \\(signal 2\\)\n$"},
        {SIGQUIT, "^lost: a request to quit \\(SIGQUIT\\) \\(signal 3\\)\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal));
        EXPECT_EXIT(
            {
                auto terminal = std::make_shared<term::MemoryTerminal>(10, 3);
                StartOnMemoryTerminal(terminal);
                OnTerminalLost(AnnounceAndExit(8));
                kill(getpid(), c.signal);
                // The handler ends the child; a signal that ended it instead fails the case.
                std::this_thread::sleep_for(10s);
                _exit(9);
            },
            ::testing::ExitedWithCode(8), c.said);
    }
}

// The handler returns: the loop still takes events, and a second loss is not reported.
TEST(TerminalLostDeathTest, TheLoopGoesOnAndOnlyTheFirstLossIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto terminal = std::make_shared<term::MemoryTerminal>(10, 3);
            StartOnMemoryTerminal(terminal);
            std::atomic<int> reports{0};
            OnTerminalLost([&reports](const std::string&, int) { ++reports; });
            std::thread loop([] { MainLoop(nullptr); });
            terminal->PushError("the terminal has gone (end of input)");
            while (reports == 0) std::this_thread::yield();
            kill(getpid(), SIGTERM);
            // Quit goes through the loop only if it still runs.
            Stop();
            loop.join();
            std::this_thread::sleep_for(100ms);  // a second report would come by now
            _exit(reports == 1 ? 0 : 10 + reports);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
