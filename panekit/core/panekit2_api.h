// Starting and ending the toolkit, its main loop, and posting events from any task.
#pragma once

#include <atomic>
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

// Redraws every visible window.
void RefreshScreen();
// Routes one event; called only by the main loop.
void ProcessEvent(const Event& ev);

Composer& WindowManager();

}  // namespace panekit
