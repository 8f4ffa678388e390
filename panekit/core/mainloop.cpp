#include "panekit/core/mainloop.h"

#include <chrono>
#include <thread>
#include <variant>

#include "panekit/core/panekit2_api.h"
#include "panekit/core/terminal_lost.h"
#include "panekit/draw/fatal.h"

namespace panekit {

// Never destroyed: detached posting tasks (a button's press animation) may still post
// while the process exits.
MainLoopRecord& loop = *new MainLoopRecord;

std::shared_ptr<CommandQueue> MainLoopRecord::Commands() const {
    std::lock_guard lock(mutex);
    return commands;
}

void MainLoopRecord::Reset() {
    std::lock_guard lock(mutex);
    commands = std::make_shared<CommandQueue>();
}

void initMainLoop() { loop.Reset(); }

void waitWhilePaused(const std::atomic<bool>* pause) {
    // A short sleep rather than a bare yield: while paused a child process owns the
    // terminal, and two spinning tasks would take the processor from it.
    while (pause && pause->load(std::memory_order_relaxed)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Event eventFromTerminal(const term::TermEvent& te) {
    Event ev;
    ev.Type = te.kind;
    ev.Mod = te.mod;
    ev.Key = te.key;
    ev.Ch = te.ch;
    ev.Width = te.width;
    ev.Height = te.height;
    ev.Err = te.err;
    ev.X = te.mouseX;
    ev.Y = te.mouseY;
    return ev;
}

void pollInput(std::shared_ptr<term::Terminal> terminal, const std::atomic<bool>* pause,
               std::shared_ptr<TerminalEventQueue> events) {
    for (;;) {
        waitWhilePaused(pause);
        events->Send(terminal->PollEvent());
    }
}

void MainLoop(const std::atomic<bool>* pause) {
    RefreshScreen();
    auto events = std::make_shared<TerminalEventQueue>();
    auto commands = loop.Commands();
    std::thread(pollInput, term::CurrentTerminalShared(), pause, events).detach();

    for (;;) {
        waitWhilePaused(pause);
        RefreshScreen();
        auto received = ReceiveEither(*events, *commands);
        if (auto* te = std::get_if<0>(&received)) {
            if (te->kind == EventError) {
                const std::string reason = te->err.empty() ? "terminal error" : te->err;
                if (!reportTerminalLost(reason, 0)) Fatal("terminal error: " + reason);
                continue;
            }
            ProcessEvent(eventFromTerminal(*te));
        } else {
            const Event& command = std::get<1>(received);
            if (command.Type == EventQuit) return;
            ProcessEvent(command);
        }
    }
}

void _putEvent(const Event& ev, const std::shared_ptr<CommandQueue>& queue) { queue->Send(ev); }

void _putEvent(const Event& ev) { _putEvent(ev, loop.Commands()); }

// The queue is chosen when the event is posted, not when its task runs: an event posted
// to one run of the library never reaches a later one.
void PutEvent(const Event& ev) {
    std::thread([ev, queue = loop.Commands()] { _putEvent(ev, queue); }).detach();
}

void Stop() {
    std::thread([queue = loop.Commands()] {
        std::thread([queue] { _putEvent(BareEvent(EventQuit), queue); }).detach();
    }).detach();
}

}  // namespace panekit
