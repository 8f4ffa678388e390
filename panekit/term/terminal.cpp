#include "panekit/term/terminal.h"

#include <mutex>

#include "panekit/term/termbox_terminal.h"

namespace panekit::term {

namespace {
std::mutex terminalMutex;
std::shared_ptr<Terminal>& TerminalSlot() {
    static std::shared_ptr<Terminal> terminal;
    return terminal;
}
}  // namespace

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
