#include "panekit/term/termbox_terminal.h"

#include <fcntl.h>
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

// How long one wait for input lasts before the poller looks again whether the terminal
// is still open; giving the terminal back waits at most this long for a poll to end.
constexpr int kPollSliceMs = 100;

// The termbox type that the next tb_init takes, chosen by the adapter. Read only from
// within tb_init, which runs under the adapter's lock.
std::string chosenTermboxType = "xterm";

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

class TermboxTerminal : public Terminal {
  public:
    std::string Init() override {
        std::lock_guard lock(mutex);
        if (open) return {};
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
        if (open) tb_present();
    }

    void SetCursor(int x, int y) override {
        std::lock_guard lock(mutex);
        if (open) tb_set_cursor(x, y);
    }

    void HideCursor() override {
        std::lock_guard lock(mutex);
        if (open) tb_set_cursor(TB_HIDE_CURSOR, TB_HIDE_CURSOR);
    }

    TermEvent PollEvent() override {
        for (;;) {
            std::unique_lock lock(pollMutex);
            if (!open.load()) {
                // Given back: this poll never ends, as if the user never typed again.
                closedWake.wait(lock, [] { return false; });
            }
            tb_event raw{};
            const int result = tb_peek_event(&raw, kPollSliceMs);
            const int error = errno;
            if (result == 0) continue;
            return Convert(result, raw, error);
        }
    }

    void Close() override {
        std::lock_guard lock(mutex);
        if (!open) return;
        // Wait for a poll under way, so termbox's buffers are not freed beneath it.
        std::lock_guard pollLock(pollMutex);
        open = false;
        // termbox's own shutdown shows the cursor, resets colours, leaves the alternate
        // screen and the keypad mode, switches mouse reporting off and sets the saved modes.
        tb_shutdown();
        DisarmTtyRestore();
    }

  private:
    // termbox's start with the sequence set chosen for the terminal: termbox takes the
    // type from its getenv, which is ours (see below), so the environment stays as it is.
    int InitTermbox() {
        chosenTermboxType = sequenceSet;
        return tb_init();
    }

    static TermEvent Convert(int result, const tb_event& raw, int error) {
        TermEvent ev;
        ev.kind = EventKindFromTermbox(result);
        if (ev.kind == EventError) {
            ev.err = std::string("reading the terminal failed: ") + std::strerror(error);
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

    std::mutex mutex;      // every termbox call but the poll
    std::mutex pollMutex;  // the poll; Close takes it after `mutex`, the poll never takes `mutex`
    std::condition_variable closedWake;
    std::atomic<bool> open{false};
    int ttyFd = -1;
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

std::shared_ptr<Terminal> MakeTermboxTerminal() { return std::make_shared<TermboxTerminal>(); }

}  // namespace panekit::term
