// The composer: the toolkit's window manager. It keeps the stack of top-level windows
// (bottom first; the last entry is the top window, the only active one) and routes the
// key and mouse events that the main loop hands it.
#pragma once

#include <shared_mutex>

#include "panekit/consts.h"
#include "panekit/control_intf.h"

namespace panekit {

class Composer {
  public:
    // The window stack, bottom first. Guarded by mtx.
    ControlList windows;
    // Border style given to every window that AddWindow creates.
    BorderStyle windowBorder = BorderAuto;
    // A control that has grabbed all key and mouse input, or null.
    ControlPtr consumer;
    // The pending prefix key; Esc means none is pending.
    KeyCode lastKey = KeyEsc;
    // Cell of the last left-button press.
    int mdownX = 0;
    int mdownY = 0;
    // Anchor cell of the mouse: the last left-button press or the last applied drag step.
    int lastX = 0;
    int lastY = 0;
    DragType dragType = DragNone;
    // Guards `windows` and the terminal's clear and flush. Not re-entrant: no composer
    // operation draws or refreshes the screen while holding it.
    std::shared_mutex mtx;

    // Take and release mtx for writing. Windows hold it while they draw.
    void BeginUpdate();
    void EndUpdate();

    // A copy of the stack, taken under the read lock.
    ControlList getWindowList();
    // The top window, or null when the stack is empty.
    ControlPtr topWindow();
    // The top window's ProcessEvent(ev); false when there is no window.
    bool sendEventToActiveWindow(const Event& ev);

    // Key and mouse routing, on the main loop's task.
    void processKey(const Event& ev);
    void processMouse(const Event& ev);
    // Asks the top window to close; with fewer than two windows, ends the main loop.
    void closeTopWindow();

    // Brings the screen up to date with the terminal's back buffer, under the write lock.
    void flushScreen();
};

// The one composer of the process (WindowManager() returns it).
extern Composer comp;

// Resets the composer: empty stack, BorderAuto, no consumer, no prefix key pending,
// everything else zero.
void initComposer();

// Holds the composer's write lock (BeginUpdate/EndUpdate) for the lifetime of the object.
class ScopedUpdate {
  public:
    explicit ScopedUpdate(Composer& composer = comp) : composer(composer) {
        composer.BeginUpdate();
    }
    ~ScopedUpdate() { composer.EndUpdate(); }
    ScopedUpdate(const ScopedUpdate&) = delete;
    ScopedUpdate& operator=(const ScopedUpdate&) = delete;

  private:
    Composer& composer;
};

// What the routing of a terminal resize needs of a window beyond the Control interface.
// The window kind implements it; windows that do not are left alone on a resize.
class ScreenResizeHooks {
  public:
    virtual ~ScreenResizeHooks() = default;
    virtual bool Maximized() = 0;
    // Sets the size by the base rule (each side at least the minimum size), not
    // through the window's own SetSize.
    virtual void SetBaseSize(int width, int height) = 0;
    // Calls the window's screen-resize handler, when one is set.
    virtual void CallScreenResizeHandler(const Event& ev) = 0;
};

}  // namespace panekit
