/*
 * Turns the loss of the terminal, or a signal that would end the program, into a single call of
 * the application's handler. OnTerminalLost stores the handler and, the first time, starts a task
 * that waits on a pipe for signal numbers; each number read goes on to reportTerminalLost, which
 * other code can also call directly. The handler is guarded by handlerMutex, and the reported flag
 * is never cleared again.
 */
#include "panekit/core/terminal_lost.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "panekit/core/panekit2_api.h"
#include "panekit/term/tty_restore.h"

namespace panekit {

namespace {

std::mutex handlerMutex;
TerminalLostHandler& Handler() {
    static TerminalLostHandler handler;
    return handler;
}
std::atomic<bool> reported{false};

// The signal handler only writes the signal's number to a pipe; this task reads it and
// reports, outside the handler, where anything may be done.
[[noreturn]] void WatchEndingSignals(int readFd) {
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(readFd, &number, 1);
        if (got == 1) {
            reportTerminalLost(endingSignalReason(number), number);
        } else if (got < 0 && errno != EINTR) {
            // This task may not return, and repeating a read that fails for good would spin, so it
            // sleeps instead.
            for (;;) pause();
        }
    }
}

void DeferSignalsToWatcher() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;  // the signals go on ending the process
    try {
        std::thread(WatchEndingSignals, fds[0]).detach();
    } catch (const std::system_error&) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    // Comes last, so that signals are deferred only once a task is there to read them.
    term::DeferEndingSignals(fds[1]);
}

}  // namespace

std::string endingSignalReason(int signal) {
    switch (signal) {
        case SIGHUP:
            return "a hangup (SIGHUP)";
        case SIGTERM:
            return "a request to end (SIGTERM)";
        case SIGINT:
            return "an interrupt (SIGINT)";
        case SIGQUIT:
            return "a request to quit (SIGQUIT)";
        default:
            return "the signal " + std::to_string(signal);
    }
}

void OnTerminalLost(TerminalLostHandler handler) {
    {
        std::lock_guard lock(handlerMutex);
        Handler() = std::move(handler);
    }
    static std::once_flag watching;
    std::call_once(watching, DeferSignalsToWatcher);
}

bool reportTerminalLost(const std::string& reason, int signal) {
    TerminalLostHandler handler;
    {
        // Copied under the lock and called outside it, so the handler may itself call
        // OnTerminalLost.
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    if (!handler) return false;
    // Tested after the handler, so a report that finds none does not use up the only one.
    if (reported.exchange(true)) return true;
    try {
        std::thread(handler, reason, signal).detach();
    } catch (const std::system_error&) {
        handler(reason, signal);  // no task to spare: on the reporting one
    }
    return true;
}

}  // namespace panekit
