// The main loop's internals: its record with the command queue, the input poller and
// the hand-over of posted events. The operations for applications (MainLoop, PutEvent,
// Stop, ...) are declared in panekit2_api.h.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "panekit/consts.h"
#include "panekit/core/channel.h"
#include "panekit/term/terminal.h"

namespace panekit {

using CommandQueue = Channel<Event>;
using TerminalEventQueue = Channel<term::TermEvent>;

// The main-loop record: the command queue, a rendezvous channel of events.
class MainLoopRecord {
  public:
    std::shared_ptr<CommandQueue> Commands() const;
    // A fresh command queue. Senders still waiting on the old one stay blocked: what
    // was posted to an earlier loop never reaches a later one.
    void Reset();

  private:
    mutable std::mutex mutex;
    std::shared_ptr<CommandQueue> commands = std::make_shared<CommandQueue>();
};

// The one main-loop record of the process.
extern MainLoopRecord& loop;

// Creates the command queue (InitLibrary).
void initMainLoop();

// Hands ev to the command queue and returns once the main loop has taken it. Only
// PutEvent's task calls it.
void _putEvent(const Event& ev);
// The same, to a command queue chosen earlier.
void _putEvent(const Event& ev, const std::shared_ptr<CommandQueue>& queue);

// The input poller's body: forever, wait while paused, poll the terminal, hand the event
// to `events`. It keeps the terminal and the queue alive while it runs.
[[noreturn]] void pollInput(std::shared_ptr<term::Terminal> terminal,
                            const std::atomic<bool>* pause,
                            std::shared_ptr<TerminalEventQueue> events);

// Returns once *pause is false (at once when pause is null).
void waitWhilePaused(const std::atomic<bool>* pause);

// A terminal event as an Event, field by field.
Event eventFromTerminal(const term::TermEvent& te);

}  // namespace panekit
