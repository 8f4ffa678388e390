// The flags the window's tasks share with the toolkit's main loop and the redraw ticker.
#pragma once

#include <atomic>

// While true the toolkit's main loop and input poller stand still (a child owns the terminal).
extern std::atomic<bool> bl_UiPause;
// A redraw is wanted; the redraw ticker turns it into one redraw event per tick.
extern std::atomic<bool> bl_UiRedraw;
