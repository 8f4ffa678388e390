// Starting and ending the toolkit, its main loop, and posting events from any task.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "panekit/consts.h"

namespace panekit {

class Composer;

// Creates the theme registry, the composer, the command queue and the canvas, and takes
// over the terminal. False when the terminal could not be taken (see InitError()).
bool InitLibrary();
// Why InitLibrary could not take the terminal; empty after a successful start.
const std::string& InitError();
// Gives the terminal back. Safe to call more than once.
void DeinitLibrary();

// Runs until an EventQuit arrives through the command queue. While *pause is true the
// loop and its input poller stand still. pause may be null.
void MainLoop(const std::atomic<bool>* pause);

// Post an event to the main loop; returns at once (the hand-over runs on its own task).
void PutEvent(const Event& ev);
// Ask the main loop to end; returns at once.
void Stop();

// Told the reason and the signal's number (0 when the terminal itself was lost).
using TerminalLostHandler = std::function<void(const std::string& reason, int signal)>;
// Lets the application decide how to end when the terminal goes away: a hangup, the end
// of its input or a read error, and the signals SIGHUP, SIGTERM, SIGINT and SIGQUIT.
// Without a handler the terminal's loss is a fatal error and such a signal ends the
// process once the terminal is given back. With one, the first loss calls it once, on a
// task of its own (the main loop may be paused), and the main loop goes on; the handler
// usually gives the terminal back (DeinitLibrary) and ends the process when it is ready.
void OnTerminalLost(TerminalLostHandler handler);

// Redraws every visible window.
void RefreshScreen();
// Routes one event; called only by the main loop.
void ProcessEvent(const Event& ev);

Composer& WindowManager();

}  // namespace panekit
