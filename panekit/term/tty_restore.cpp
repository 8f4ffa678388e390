#include "panekit/term/tty_restore.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>

namespace panekit::term {

namespace {

// CAN first: it aborts an escape sequence that another thread may have been halfway
// through writing. Then mouse reporting off (SGR, urxvt, button-motion, normal), default
// colours, cursor shown, keypad off, and back to the normal screen.
constexpr char kRestoreSequence[] =
    "\x18"
    "\x1b[?1006l\x1b[?1015l\x1b[?1002l\x1b[?1000l"
    "\x1b[m"
    "\x1b[?12l\x1b[?25h"
    "\x1b[?1l\x1b>"
    "\x1b[?1049l";

// Written once before arming; read by handlers only while armed.
int ttyFd = -1;
termios savedModes{};
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Where ending signals are reported instead of ending the process; -1: they end it.
std::atomic<int> deferredTo{-1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::terminate_handler previousTerminate = nullptr;

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void OnFatalSignal(int sig) {
    const int savedErrno = errno;
    if (const int fd = deferredTo.load(); fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(sig);
        ssize_t ignored = write(fd, &number, 1);
        (void)ignored;
        errno = savedErrno;
        return;
    }
    RestoreTtyNow();
    // End the way the signal would have ended us: default action, signal raised again.
    // It stays blocked until this handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

void OnTerminate() {
    RestoreTtyNow();
    if (previousTerminate) previousTerminate();
    abort();
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kFatalSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

std::once_flag signalHandlersInstalled;
std::once_flag terminateHandlerInstalled;

void InstallHandlers() {
    std::call_once(signalHandlersInstalled, InstallSignalHandlers);
    std::call_once(terminateHandlerInstalled,
                   [] { previousTerminate = std::set_terminate(OnTerminate); });
}

}  // namespace

void ArmTtyRestore(int fd, const termios& modes) {
    armed.store(false);
    ttyFd = fd;
    savedModes = modes;
    armed.store(true);
    InstallHandlers();
}

void DeferEndingSignals(int fd) {
    deferredTo.store(fd);
    std::call_once(signalHandlersInstalled, InstallSignalHandlers);
}

void DisarmTtyRestore() {
    if (!armed.exchange(false)) return;
    tcsetattr(ttyFd, TCSANOW, &savedModes);
}

void RestoreTtyNow() {
    if (!armed.load()) return;
    WriteAll(ttyFd, kRestoreSequence, sizeof kRestoreSequence - 1);
    tcsetattr(ttyFd, TCSANOW, &savedModes);
}

std::string_view TtyRestoreSequence() { return {kRestoreSequence, sizeof kRestoreSequence - 1}; }

}  // namespace panekit::term
