// The composer: the toolkit's window manager. It keeps the stack of top-level windows
// (bottom first; the last entry is the top window, the only active one) and routes the
// key and mouse events that the main loop hands it.
#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>

#include "panekit/consts.h"
#include "panekit/core/control_intf.h"

namespace panekit {

class Window;

// The prefix keys of the composer's keyboard commands: Ctrl+P, Ctrl+Q, Ctrl+S, Ctrl+W.
bool IsDeadKey(KeyCode key);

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
    // Held by whoever draws and flushes, for the whole of it, so that a flush only ever
    // shows a finished frame: never a screen that another task has just cleared, nor a
    // lower window before the windows above it are drawn again. Taken before mtx, never
    // while holding it, and never across an event handler (handlers add windows).
    std::mutex frameMtx;

    // Fills a new window with its children before any other task can see it.
    using WindowBuilder = std::function<void(const std::shared_ptr<Window>&)>;

    // Creates a window (Window's size rules apply) and gives it windowBorder; then build,
    // when given, fills it on the calling task while it is still off the stack; then the
    // window goes on top of the stack whole, is drawn and activated. The main loop thus
    // never draws a window whose children are still being added, whichever task creates
    // it. Safe from any task; build must not wait for the main loop.
    //
    //   WindowManager().AddWindow(5, 5, 40, 10, "Done", [&](const WindowPtr& view) {
    //       dlg->View = view;             // before anyone can click in it
    //       CreateLabel(view, 30, 1, "All files copied.", Fixed);
    //   });
    std::shared_ptr<Window> AddWindow(int posX, int posY, int width, int height,
                                      const std::string& title, const WindowBuilder& build = {});
    // Removes a window from the stack. The window first gets a close notice (EventClose
    // with X = 0; its answer is not used). Removing the last window ends the main loop
    // instead (the window stays until then). Safe from any task, also from the window's
    // own event handlers; a window that is not on the stack is left alone.
    void DestroyWindow(const ControlPtr& view);

    // Take and release mtx for writing. Windows hold it while they draw.
    void BeginUpdate();
    void EndUpdate();

    // Routes every key and mouse event to c until ReleaseEvents (a button held down).
    void GrabEvents(ControlPtr c);
    void ReleaseEvents();

    // A copy of the stack, taken under the read lock.
    ControlList getWindowList();
    // The top window, or null when the stack is empty.
    ControlPtr topWindow();
    // The top window's ProcessEvent(ev); false when there is no window.
    bool sendEventToActiveWindow(const Event& ev);

    // Makes window the top and only active window. False (every window left inactive,
    // the stack unchanged) when window is not on the stack. Sends no EventActivate.
    bool activateWindow(const ControlPtr& window);
    // The lower command: sends the top window to the bottom, passing over hidden
    // windows, and activates the new top window. False when there are fewer than two
    // windows, the top one is modal or none is visible.
    bool moveActiveWindowToBottom();
    // The topmost window whose HitTest is not HitOutside, with that result; hidden
    // windows included. (null, HitOutside) when there is none.
    std::pair<ControlPtr, HitResult> checkWindowUnderMouse(int screenX, int screenY);

    // Keyboard move and resize of the top window by one cell (ev.Key is an arrow key).
    // False when there is no window or it is not movable / not sizable.
    bool moveTopWindow(const Event& ev);
    bool resizeTopWindow(const Event& ev);

    // Key and mouse routing, on the main loop's task.
    void processKey(const Event& ev);
    void processMouse(const Event& ev);
    // One motion step of a mouse drag of the top window's title row, border or corner.
    void processWindowDrag(const Event& ev);
    // Asks the top window to close and removes it when it agrees; with fewer than two
    // windows, ends the main loop.
    void closeTopWindow();

    // Brings the screen up to date with the terminal's back buffer, under the write lock.
    void flushScreen();

  private:
    // Makes the top window the only active one, leaving the stack's order alone.
    void activateTopWindow();
    // Gives a key or mouse event to the consumer (when one is set) or to the top
    // window, then draws the receiver and flushes the terminal.
    void deliverAndDraw(const Event& ev);
    // Draws a control that is not a window (the consumer) under the update lock.
    void drawUnderLock(const ControlPtr& c);
    // The action of a second key after a pending prefix key, or the replay of both.
    void runPrefixCommand(const Event& ev);
    void toggleTopWindowMaximized();
    void startDrag(HitResult hit);
    // The release of a press: to the top window, then as an EventClick when it is in
    // the press's column or row.
    void deliverRelease(const Event& ev);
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
