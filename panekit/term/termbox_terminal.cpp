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
#include <optional>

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

std::string FallbackTermType(std::string_view term) {
    std::string family;
    if (term.find("xterm") != std::string_view::npos) {
        family = "xterm";
    } else if (term.starts_with("screen") || term.starts_with("tmux")) {
        family = "screen";
    } else if (term.starts_with("linux")) {
        family = "linux";
    }
    return family == term ? std::string() : family;
}

}  // namespace termbox_map

namespace {

using namespace termbox_map;

// How long one wait for input lasts before the poller looks again whether the terminal
// is still open; giving the terminal back waits at most this long for a poll to end.
constexpr int kPollSliceMs = 100;

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name;
    std::optional<std::string> previous;
};

std::string TermName() {
    const char* term = std::getenv("TERM");
    return term ? term : "";
}

std::string DescribeInitFailure(int code) {
    switch (code) {
        case TB_EUNSUPPORTED_TERMINAL:
            return "unsupported terminal type \"" + TermName() + "\"";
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
        if (live()) tb_select_input_mode(TB_INPUT_ESC | TB_INPUT_MOUSE);
    }

    std::pair<int, int> Size() override {
        std::lock_guard lock(mutex);
        if (!live()) return {0, 0};
        return {tb_width(), tb_height()};
    }

    void storeCell(int x, int y, char32_t ch, ColorAttr fg, ColorAttr bg) override {
        std::lock_guard lock(mutex);
        if (!live() || x < 0 || y < 0 || x >= tb_width() || y >= tb_height()) return;
        tb_change_cell(x, y, ch, AttrToTermbox(fg), AttrToTermbox(bg));
    }

    void Clear(ColorAttr fg, ColorAttr bg) override {
        std::lock_guard lock(mutex);
        if (!live()) return;
        tb_set_clear_attributes(AttrToTermbox(fg), AttrToTermbox(bg));
        tb_clear();
    }

    void Flush() override {
        std::lock_guard lock(mutex);
        if (live()) tb_present();
    }

    void SetCursor(int x, int y) override {
        std::lock_guard lock(mutex);
        if (live()) tb_set_cursor(x, y);
    }

    void HideCursor() override {
        std::lock_guard lock(mutex);
        if (live()) tb_set_cursor(TB_HIDE_CURSOR, TB_HIDE_CURSOR);
    }

    TermEvent PollEvent() override {
        for (;;) {
            std::unique_lock lock(pollMutex);
            if (!open.load()) {
                // Given back: this poll never ends, as if the user never typed again.
                closedWake.wait(lock, [] { return false; });
            }
            if (suspended.load()) {
                // Lent to a child: its keystrokes are not ours to read.
                closedWake.wait(lock, [this] { return !suspended.load(); });
                continue;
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
        if (suspended.exchange(false)) {
            // Already given back by Suspend.
            DisarmTtyRestore();
            return;
        }
        // termbox's own shutdown shows the cursor, resets colours, leaves the alternate
        // screen and the keypad mode, switches mouse reporting off and sets the saved modes.
        tb_shutdown();
        DisarmTtyRestore();
    }

    void Suspend() override {
        std::lock_guard lock(mutex);
        if (!open || suspended) return;
        // Wait for a poll slice under way; later slices wait in PollEvent until Resume.
        std::lock_guard pollLock(pollMutex);
        suspended = true;
        tb_shutdown();
    }

    void Resume() override {
        std::lock_guard lock(mutex);
        if (!open || !suspended) return;
        std::lock_guard pollLock(pollMutex);
        if (InitTermbox() < 0) {
            // The terminal cannot be taken again: leave it in its normal modes for good.
            open = false;
            suspended = false;
            DisarmTtyRestore();
            closedWake.notify_all();
            return;
        }
        tb_select_input_mode(TB_INPUT_ESC | TB_INPUT_MOUSE);
        suspended = false;
        closedWake.notify_all();
    }

  private:
    // termbox's start, retried with the terminal's family type when termbox does not
    // know the exact one.
    static int InitTermbox() {
        int rc = tb_init();
        if (rc == TB_EUNSUPPORTED_TERMINAL) {
            const std::string fallback = FallbackTermType(TermName());
            if (!fallback.empty()) {
                ScopedEnv term("TERM", fallback);
                rc = tb_init();
            }
        }
        return rc;
    }

    bool live() const { return open && !suspended; }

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
    std::atomic<bool> suspended{false};  // lent to a child process (Suspend)
    int ttyFd = -1;
};

}  // namespace

std::shared_ptr<Terminal> MakeTermboxTerminal() { return std::make_shared<TermboxTerminal>(); }

}  // namespace panekit::term
