/*
 * Holds the process-wide terminal, creating the termbox one on first use if the slot is empty, and
 * replaces control characters before a cell reaches the back-end.
 */
#include "panekit/term/terminal.h"

#include <mutex>

#include "panekit/term/termbox_terminal.h"

namespace panekit::term {

namespace {
std::mutex terminalMutex;
// Callers must hold terminalMutex while they use the returned reference.
std::shared_ptr<Terminal>& TerminalSlot() {
    static std::shared_ptr<Terminal> terminal;
    return terminal;
}
}  // namespace

char32_t VisibleCodePoint(char32_t ch) {
    const bool c0 = ch < 0x20;
    const bool del = ch == 0x7F;
    const bool c1 = ch >= 0x80 && ch <= 0x9F;
    return c0 || del || c1 ? ControlSubstitute : ch;
}

void Terminal::SetCell(int x, int y, char32_t ch, ColorAttr fg, ColorAttr bg) {
    storeCell(x, y, VisibleCodePoint(ch), fg, bg);
}

// The shared pointer is dropped on return, so the reference lasts only while the slot or another
// owner keeps the terminal.
Terminal& CurrentTerminal() { return *CurrentTerminalShared(); }

std::shared_ptr<Terminal> CurrentTerminalShared() {
    std::lock_guard lock(terminalMutex);
    auto& slot = TerminalSlot();
    if (!slot) slot = MakeTermboxTerminal();
    return slot;
}

void InstallTerminal(std::shared_ptr<Terminal> terminal) {
    std::lock_guard lock(terminalMutex);
    TerminalSlot() = std::move(terminal);
}

}  // namespace panekit::term
