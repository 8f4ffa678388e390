// The real terminal adapter's input poll on a pseudo-terminal of its own: keys and window
// sizes arrive, giving the terminal back never waits for a poll that waits for input, and a
// terminal that goes away is reported once and then costs nothing.
//
// Each case runs in a forked child whose controlling terminal is a fresh pseudo-terminal
// (termbox opens /dev/tty); the child polls on a thread of its own and reports, one line
// each, on a pipe that the test reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>

#include "panekit/term/termbox_terminal.h"
#include "support/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using panekit::term::MakeTermboxTerminal;
using panekit::term::TermEvent;

void Report(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) < 0) _exit(4);
}

std::string Describe(const TermEvent& ev) {
    switch (ev.kind) {
        case panekit::EventKey:
            return "key " + std::to_string(ev.ch);
        case panekit::EventResize:
            return "resize " + std::to_string(ev.width) + "x" + std::to_string(ev.height);
        case panekit::EventError:
            return "error " + ev.err;
        default:
            return "other " + std::to_string(ev.kind);
    }
}

// The state letter of thread tid of this process ('S' while it waits).
char ThreadState(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    char buffer[512] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return '?';
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    const char* end = n > 0 ? strrchr(buffer, ')') : nullptr;
    return end && end[1] == ' ' ? end[2] : '?';
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A child on its own pseudo-terminal, and the test's ends of it.
class PolledPty {
  public:
    // child runs in the forked child with the adapter taken over and the report pipe.
    template <typename Child>
    explicit PolledPty(Child child) {
        const testsupport::PseudoTerminal pty = testsupport::OpenPseudoTerminal();
        master = pty.master;
        const std::string& slave = pty.slave;
        int report[2];
        EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);
        pid = fork();
        if (pid == 0) {
            close(master);
            close(report[0]);
            setsid();
            const int tty = open(slave.c_str(), O_RDWR);  // the controlling terminal
            if (tty < 0) _exit(3);
            setenv("TERM", "xterm", 1);
            // The terminal's end is what these cases look at, not the hangup signal's.
            signal(SIGHUP, SIG_IGN);
            auto terminal = MakeTermboxTerminal();
            if (!terminal->Init().empty()) _exit(5);
            terminal->SelectInputMode();
            child(*terminal, report[1]);
            _exit(0);
        }
        close(report[1]);
        reports = report[0];
        // Whatever the adapter sends is read away, so that its writes never block.
        // It never blocks in a read: a master closed under a blocked read stays open.
        drainer = std::thread([this, fd = master] {
            char buffer[4096];
            while (!stopDraining) {
                pollfd ready{fd, POLLIN, 0};
                if (poll(&ready, 1, 10) > 0 && read(fd, buffer, sizeof buffer) <= 0) return;
            }
        });
    }

    ~PolledPty() {
        if (master >= 0) CloseMaster();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(reports);
    }

    // The next line the child reports, within `limit`; "<none>" when none comes.
    std::string NextReport(std::chrono::milliseconds limit = 5s) {
        for (;;) {
            if (const auto end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            pollfd fd{reports, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return "<none>";
            char buffer[256];
            const ssize_t n = read(reports, buffer, sizeof buffer);
            if (n <= 0) return "<none>";
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    void Type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void Resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
    }
    // The terminal goes away, as when its terminal emulator or SSH connection ends.
    void CloseMaster() {
        stopDraining = true;
        drainer.join();
        close(master);
        master = -1;
    }
    int ExitStatus() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    int master = -1;
    int reports = -1;
    pid_t pid = -1;
    std::thread drainer;
    std::atomic<bool> stopDraining{false};
    std::string pending;
};

// Polls for ever on a thread of its own, reporting every event.
void ReportEveryEvent(panekit::term::Terminal& terminal, int report) {
    std::thread([&terminal, report] {
        for (;;) Report(report, Describe(terminal.PollEvent()));
    }).detach();
}

TEST(TermboxPollOnPty, KeysAndNewWindowSizesArrive) {
    PolledPty pty([](panekit::term::Terminal& terminal, int report) {
        ReportEveryEvent(terminal, report);
        // The new window size's signal goes to the polling thread. Under ThreadSanitizer a
        // signal caught by a thread that sits in pause() waits for that thread's next
        // intercepted call, which never comes, and the poll never hears of the new size.
        sigset_t resize;
        sigemptyset(&resize);
        sigaddset(&resize, SIGWINCH);
        pthread_sigmask(SIG_BLOCK, &resize, nullptr);
        Report(report, "polling");
        for (;;) pause();
    });
    ASSERT_EQ(pty.NextReport(), "polling");
    pty.Type("a");
    EXPECT_EQ(pty.NextReport(), "key 97");
    pty.Resize(100, 30);
    EXPECT_EQ(pty.NextReport(), "resize 100x30");
    pty.Type("xy");
    EXPECT_EQ(pty.NextReport(), "key 120");
    EXPECT_EQ(pty.NextReport(), "key 121");
}

// The poll under way must not keep Close waiting for the user's next key: many rounds, so
// that a poller which re-takes a lock at once after giving it up is caught on any number
// of cores.
TEST(TermboxPollOnPty, CloseEndsAWaitingPollAtOnce) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PolledPty pty([](panekit::term::Terminal& terminal, int report) {
            std::atomic<pid_t> poller{0};
            std::thread([&terminal, &poller] {
                poller = gettid();
                terminal.PollEvent();
            }).detach();
            // Until the poll is waiting for input; then Close, with no key to come.
            while (poller == 0 || ThreadState(poller) != 'S') {
                if (poller != 0 && ThreadState(poller) == '?') {
                    Report(report, "the poll ended without a key");
                    _exit(6);
                }
                std::this_thread::yield();
            }
            const auto start = std::chrono::steady_clock::now();
            terminal.Close();
            const auto took = std::chrono::steady_clock::now() - start;
            Report(report, "closed");
            Report(report, took < 500ms ? "in time" : "late");
        });
        EXPECT_EQ(pty.NextReport(2s), "closed");
        EXPECT_EQ(pty.NextReport(), "in time");
        EXPECT_EQ(pty.ExitStatus(), 0);
    }
}

TEST(TermboxPollOnPty, ATerminalThatGoesIsOneErrorAndThenCostsNothing) {
    PolledPty pty([](panekit::term::Terminal& terminal, int report) {
        std::thread([&terminal, report] {
            Report(report, Describe(terminal.PollEvent()));
            const double cpuBefore = ProcessCpuSeconds();
            std::thread([&terminal, report] {
                terminal.PollEvent();
                Report(report, "a second event");
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const double spent = ProcessCpuSeconds() - cpuBefore;
            Report(report, spent < 0.05 ? "idle" : "busy: " + std::to_string(spent) + " s of CPU");
            terminal.Close();
            Report(report, "closed");
        }).detach();
        Report(report, "polling");
        for (;;) pause();  // a caught signal ends one pause
    });
    ASSERT_EQ(pty.NextReport(), "polling");
    pty.CloseMaster();
    EXPECT_EQ(pty.NextReport(), "error the terminal has gone (end of input)");
    EXPECT_EQ(pty.NextReport(), "idle");
    EXPECT_EQ(pty.NextReport(), "closed");
}

// A terminal whose other end closes reads as nothing once the kernel has hung it up, and
// fails with EIO while it does so: which of the two a run meets is a race, and both are the
// terminal gone, never "reading the terminal failed".
TEST(TerminalReadMeansGone, NothingOrEioWithAHangupAndNothingElse) {
    struct Case {
        long got;
        int err;
        short pollEvents;
        bool gone;
    } cases[] = {
        {0, 0, POLLHUP, true},
        {-1, EIO, POLLHUP, true},
        {-1, EIO, POLLIN | POLLHUP, true},
        {-1, EIO, POLLERR, true},
        {0, 0, 0, false},               // no input yet
        {0, 0, POLLIN, false},
        {-1, EIO, 0, false},            // a read from the background, the terminal still there
        {-1, EINTR, POLLHUP, false},    // read again
        {-1, EAGAIN, POLLHUP, false},
        {3, 0, POLLHUP, false},         // the input is read first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panekit::term::TerminalReadMeansGone(c.got, c.err, c.pollEvents), c.gone)
            << "read " << c.got << ", errno " << c.err << ", poll events " << c.pollEvents;
    }
}

// The kernel's side of it: a pseudo-terminal whose other side has closed fails a read with
// EIO and polls as hung up (the master is read here, as that answer stays; the slave gives
// it only while it is being hung up).
TEST(TerminalReadMeansGone, APseudoTerminalWhoseOtherSideClosedIsGone) {
    const testsupport::PseudoTerminal pty = testsupport::OpenPseudoTerminal();
    const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    close(slave);
    char byte = 0;
    const long got = read(pty.master, &byte, 1);
    const int err = errno;
    pollfd probe{pty.master, POLLIN, 0};
    ASSERT_EQ(poll(&probe, 1, 0), 1);
    EXPECT_EQ(got, -1);
    EXPECT_EQ(err, EIO);
    EXPECT_TRUE(panekit::term::TerminalReadMeansGone(got, err, probe.revents));
    close(pty.master);
}

}  // namespace
