#include "panekit/term/termbox_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termbox.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "panekit/term/tty_restore.h"

namespace panekit::term {

namespace termbox_map {

EventType EventKindFromTermbox(int pollResult) {
    switch (pollResult) {
        case TB_EVENT_KEY:
            return EventKey;
        case TB_EVENT_RESIZE:
            return EventResize;
        case TB_EVENT_MOUSE:
            return EventMouse;
        case -1:
            return EventError;
        default:
            return EventNone;
    }
}

KeyCode KeyFromTermbox(std::uint16_t key) {
    switch (key) {
        case TB_KEY_MOUSE_LEFT:
            return MouseLeft;
        case TB_KEY_MOUSE_MIDDLE:
            return MouseMiddle;
        case TB_KEY_MOUSE_RIGHT:
            return MouseRight;
        case TB_KEY_MOUSE_RELEASE:
            return MouseRelease;
        case TB_KEY_MOUSE_WHEEL_UP:
            return MouseWheelUp;
        case TB_KEY_MOUSE_WHEEL_DOWN:
            return MouseWheelDown;
        default:
            return key;
    }
}

std::uint16_t AttrToTermbox(ColorAttr attr) {
    std::uint16_t colour = attr & 0x0F;
    if (colour > ColorWhite) colour = TB_DEFAULT;
    std::uint16_t out = colour;
    if (attr & AttrBold) out |= TB_BOLD;
    if (attr & AttrUnderline) out |= TB_UNDERLINE;
    if (attr & AttrReverse) out |= TB_REVERSE;
    return out;
}

namespace {

// `name` itself or one of its variants: "putty", "putty-256color", but not "puttyx".
bool IsNameOrVariant(std::string_view term, std::string_view name) {
    if (!term.starts_with(name)) return false;
    return term.size() == name.size() || term[name.size()] == '-' || term[name.size()] == '.';
}

// vt100, vt102, vt220, vt320, vt420 and their variants; not "vte-256color".
bool IsVtFamily(std::string_view term) {
    return term.size() > 2 && term.starts_with("vt") && term[2] >= '0' && term[2] <= '9';
}

}  // namespace

std::string SequenceSetFor(std::string_view term) {
    if (term.empty() || term == "dumb") return {};
    for (std::string_view own :
         {"xterm", "screen", "linux", "rxvt-unicode", "rxvt-256color", "Eterm"}) {
        if (term == own) return std::string(own);
    }
    // screen and tmux turn the keys into their own sequences, whatever is outside.
    if (term.starts_with("screen") || term.starts_with("tmux")) return "screen";
    if (term.starts_with("rxvt")) return "rxvt-unicode";
    if (term.starts_with("Eterm")) return "Eterm";
    if (term.starts_with("linux")) return "linux";
    // Serial consoles and real VT terminals: no alternate screen, keypad mode or mouse,
    // cursor keys in their normal mode.
    if (IsVtFamily(term)) return "linux";
    // Their Home and End send ESC [1~ and ESC [4~; everything else as xterm.
    if (IsNameOrVariant(term, "putty") || IsNameOrVariant(term, "st") ||
        IsNameOrVariant(term, "stterm")) {
        return "screen";
    }
    return "xterm";
}

}  // namespace termbox_map

namespace {

using namespace termbox_map;

// The termbox type that the next tb_init takes, chosen by the adapter. Read only from
// within tb_init, which runs under the adapter's lock.
std::string chosenTermboxType = "xterm";

// Set by termbox's reads when the terminal has gone (see panekit_termbox_read below).
std::atomic<bool> terminalHungUp{false};

// The write end of the open adapter's wake pipe, for the window-size signal; -1 when none.
std::atomic<int> resizeWakeFd{-1};
// termbox's own handler of that signal, in whichever of the two forms it was installed.
std::atomic<void (*)(int)> termboxResizeHandler{nullptr};
std::atomic<void (*)(int, siginfo_t*, void*)> termboxResizeInfoHandler{nullptr};

std::string TermName() {
    const char* term = std::getenv("TERM");
    return term ? term : "";
}

std::string UnusableTermMessage(const std::string& term) {
    const std::string what =
        term.empty() ? "TERM is not set" : "TERM is \"" + term + "\", which cannot show a window";
    return what + "; set TERM=xterm (or the name of your terminal) and start again";
}

std::string DescribeInitFailure(int code) {
    switch (code) {
        case TB_EFAILED_TO_OPEN_TTY:
            return "no terminal (cannot open /dev/tty)";
        case TB_EPIPE_TRAP_ERROR:
            return "cannot watch the terminal's size (signal pipe set-up failed)";
        default:
            return "the terminal could not be initialised (termbox error " + std::to_string(code) +
                   ")";
    }
}

void WakeByte(int fd) {
    const char byte = 0;
    ssize_t ignored = write(fd, &byte, 1);
    (void)ignored;
}

// termbox learns of a new window size from its own handler, which writes to a pipe that
// only termbox's poll watches. The poller waits outside termbox, so the signal also wakes
// it, through the adapter's pipe.
void OnResizeSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (auto handler = termboxResizeInfoHandler.load()) {
        handler(sig, info, context);
    } else if (auto plain = termboxResizeHandler.load()) {
        plain(sig);
    }
    if (const int fd = resizeWakeFd.load(); fd >= 0) WakeByte(fd);
    errno = savedErrno;
}

void ChainResizeSignal(int wakeFd) {
    // termbox's handler is read out and kept before ours replaces it.
    struct sigaction termbox {};
    sigaction(SIGWINCH, nullptr, &termbox);
    const bool info = termbox.sa_flags & SA_SIGINFO;
    termboxResizeInfoHandler = info ? termbox.sa_sigaction : nullptr;
    const bool plain = !info && termbox.sa_handler != SIG_DFL && termbox.sa_handler != SIG_IGN;
    termboxResizeHandler = plain ? termbox.sa_handler : nullptr;
    resizeWakeFd.store(wakeFd);
    struct sigaction ours {};
    ours.sa_sigaction = OnResizeSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(SIGWINCH, &ours, nullptr);
}

// termbox's pipe is closed by its shutdown: from here on the signal does nothing.
void UnchainResizeSignal() {
    resizeWakeFd.store(-1);
    termboxResizeInfoHandler = nullptr;
    termboxResizeHandler = nullptr;
    struct sigaction none {};
    none.sa_handler = SIG_DFL;
    sigemptyset(&none.sa_mask);
    sigaction(SIGWINCH, &none, nullptr);
}

class TermboxTerminal : public Terminal {
  public:
    TermboxTerminal() {
        if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    }

    std::string Init() override {
        std::lock_guard lock(mutex);
        if (open) return {};
        if (wakePipe[0] < 0) return std::string("cannot make the input poller's wake pipe");
        if (ttyFd < 0) {
            // Our own descriptor of the terminal, kept for the rest of the process, so the
            // modes can be put back from a signal handler whatever termbox is doing.
            ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (ttyFd < 0) {
                return std::string("no terminal (cannot open /dev/tty: ") + std::strerror(errno) +
                       ")";
            }
        }
        termios modes{};
        if (tcgetattr(ttyFd, &modes) != 0) {
            return std::string("no terminal (cannot read the terminal's modes: ") +
                   std::strerror(errno) + ")";
        }
        const std::string term = TermName();
        sequenceSet = SequenceSetFor(term);
        if (sequenceSet.empty()) return UnusableTermMessage(term);
        ArmTtyRestore(ttyFd, modes);

        const int rc = InitTermbox();
        if (rc < 0) {
            DisarmTtyRestore();
            return DescribeInitFailure(rc);
        }
        ChainResizeSignal(wakePipe[1]);
        terminalHungUp = false;
        lost = false;
        open = true;
        return {};
    }

    void SelectInputMode() override {
        std::lock_guard lock(mutex);
        if (open) tb_select_input_mode(TB_INPUT_ESC | TB_INPUT_MOUSE);
    }

    std::pair<int, int> Size() override {
        std::lock_guard lock(mutex);
        if (!open) return {0, 0};
        return {tb_width(), tb_height()};
    }

    void storeCell(int x, int y, char32_t ch, ColorAttr fg, ColorAttr bg) override {
        std::lock_guard lock(mutex);
        if (!open || x < 0 || y < 0 || x >= tb_width() || y >= tb_height()) return;
        tb_change_cell(x, y, ch, AttrToTermbox(fg), AttrToTermbox(bg));
    }

    void Clear(ColorAttr fg, ColorAttr bg) override {
        std::lock_guard lock(mutex);
        if (!open) return;
        tb_set_clear_attributes(AttrToTermbox(fg), AttrToTermbox(bg));
        tb_clear();
    }

    void Flush() override {
        std::lock_guard lock(mutex);
        if (open && !lost) tb_present();
    }

    void SetCursor(int x, int y) override {
        std::lock_guard lock(mutex);
        if (open) tb_set_cursor(x, y);
    }

    void HideCursor() override {
        std::lock_guard lock(mutex);
        if (open) tb_set_cursor(TB_HIDE_CURSOR, TB_HIDE_CURSOR);
    }

    // termbox is only asked for what has already arrived (a wait of zero), under the lock;
    // the wait for more happens outside termbox with no lock held, so that Close never
    // waits for a user who does not type, and Close's wake byte ends the wait at once.
    TermEvent PollEvent() override {
        for (;;) {
            {
                std::unique_lock lock(mutex);
                // Given back, or gone: this poll never ends, as if the user never typed again.
                if (!open || lost) parked.wait(lock, [] { return false; });
                tb_event raw{};
                const int result = tb_peek_event(&raw, 0);
                const int error = errno;
                if (result != 0) {
                    if (result < 0) lost = true;
                    return Convert(result, raw, error);
                }
            }
            WaitForInput();
        }
    }

    void Close() override {
        std::lock_guard lock(mutex);
        if (!open) return;
        open = false;
        UnchainResizeSignal();
        // termbox's own shutdown shows the cursor, resets colours, leaves the alternate
        // screen and the keypad mode, switches mouse reporting off and sets the saved modes.
        tb_shutdown();
        DisarmTtyRestore();
        WakeByte(wakePipe[1]);
    }

  private:
    // termbox's start with the sequence set chosen for the terminal: termbox takes the
    // type from its getenv, which is ours (see below), so the environment stays as it is.
    int InitTermbox() {
        chosenTermboxType = sequenceSet;
        return tb_init();
    }

    // Until the terminal has input (or has gone: a hung-up terminal reads as ready), the
    // window size changed, or Close was called.
    void WaitForInput() {
        pollfd fds[2] = {{ttyFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) return;  // a signal: look again
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (read(wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
    }

    static TermEvent Convert(int result, const tb_event& raw, int error) {
        TermEvent ev;
        ev.kind = EventKindFromTermbox(result);
        if (ev.kind == EventError) {
            ev.err = terminalHungUp ? std::string("the terminal has gone (end of input)")
                                    : std::string("reading the terminal failed: ") +
                                          std::strerror(error);
            return ev;
        }
        ev.mod = raw.mod;
        ev.key = KeyFromTermbox(raw.key);
        ev.ch = static_cast<std::int32_t>(raw.ch);
        ev.width = raw.w;
        ev.height = raw.h;
        ev.mouseX = raw.x;
        ev.mouseY = raw.y;
        return ev;
    }

    std::mutex mutex;  // every termbox call, the poll's included; never held across a wait
    std::condition_variable parked;
    bool open = false;
    // The terminal reported an error or its end: nothing more is read or sent to it.
    bool lost = false;
    int ttyFd = -1;
    int wakePipe[2] = {-1, -1};
    std::string sequenceSet;  // termbox's built-in set for this terminal (SequenceSetFor)
};

}  // namespace

// termbox is linked with its getenv renamed to this function (panekit/CMakeLists.txt), and
// asks it for TERM, TERMINFO, HOME and TERMINFO_DIRS. TERM is the set chosen above. TERMINFO
// is a path below which nothing can be opened, so termbox looks in no terminal database and
// always takes its complete built-in set: a database entry without some capability (vt100
// has no alternate screen) would be read as stray bytes and sent to the terminal.
extern "C" char* panekit_termbox_getenv(const char* name) {
    if (std::strcmp(name, "TERM") == 0) return chosenTermboxType.data();
    if (std::strcmp(name, "TERMINFO") == 0) return const_cast<char*>("/dev/null");
    return nullptr;
}

bool TerminalReadMeansGone(long got, int err, short pollEvents) {
    const bool nothingOrIoError = got == 0 || (got < 0 && err == EIO);
    return nothingOrIoError && (pollEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// termbox's reads, renamed to this function like its getenv. termbox reads the terminal
// with no minimum count, so a read of nothing normally means "no input yet"; on a terminal
// that has gone (its other end closed, a hangup) it means the end, and termbox would read
// nothing again at once for ever. Such a read, and the EIO that a terminal being hung up
// answers with, become the one error that names the terminal as gone.
extern "C" ssize_t panekit_termbox_read(int fd, void* buf, size_t count) {
    const ssize_t got = read(fd, buf, count);
    const int err = errno;
    if (got > 0 || (got < 0 && err != EIO)) return got;
    pollfd probe{fd, POLLIN, 0};
    const short events = poll(&probe, 1, 0) > 0 ? probe.revents : 0;
    if (TerminalReadMeansGone(got, err, events)) {
        terminalHungUp = true;
        errno = EIO;
        return -1;
    }
    errno = err;
    return got;
}

std::shared_ptr<Terminal> MakeTermboxTerminal() { return std::make_shared<TermboxTerminal>(); }

}  // namespace panekit::term
