// What the main loop does with an event, and the full-screen redraw.
#include <algorithm>
#include <mutex>

#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/draw/canvas.h"
#include "panekit/term/terminal.h"

namespace panekit {

namespace {

void resizeToScreen(const Event& ev) {
    {
        // Another task may be drawing a window it just added.
        ScopedUpdate update(comp);
        canvas.SetScreenSize(static_cast<int>(ev.Width), static_cast<int>(ev.Height));
    }
    for (const auto& window : comp.getWindowList()) {
        auto* hooks = dynamic_cast<ScreenResizeHooks*>(window.get());
        if (!hooks) continue;
        if (hooks->Maximized()) {
            const auto [minW, minH] = window->Constraints();
            hooks->SetBaseSize(std::max(static_cast<int>(ev.Width), minW),
                               std::max(static_cast<int>(ev.Height), minH));
            window->ResizeChildren();
            window->PlaceChildren();
            RefreshScreen();
        }
        hooks->CallScreenResizeHandler(ev);
    }
}

void layOutWindow(const Control* target) {
    if (!target) return;
    for (const auto& window : comp.getWindowList()) {
        if (window.get() != target) continue;
        window->ResizeChildren();
        window->PlaceChildren();
        return;
    }
}

}  // namespace

void ProcessEvent(const Event& ev) {
    switch (ev.Type) {
        case EventKey:
            comp.processKey(ev);
            break;
        case EventResize:
            resizeToScreen(ev);
            break;
        case EventMouse:
            comp.processMouse(ev);
            break;
        case EventRedraw:
            RefreshScreen();
            break;
        case EventCloseWindow:
            comp.closeTopWindow();
            break;
        case EventLayout:
            layOutWindow(ev.Target);
            break;
        default:
            break;
    }
}

void RefreshScreen() {
    auto& terminal = term::CurrentTerminal();
    std::lock_guard frame(comp.frameMtx);
    {
        ScopedUpdate update(comp);
        terminal.Clear(ColorWhite, ColorBlack);
    }
    // One flush after the top window: a flush after each window would show the lower
    // windows without the ones above them, a flicker of every dialog on each redraw.
    for (const auto& window : comp.getWindowList()) {
        if (!window->Visible()) continue;
        window->Draw();  // takes the composer's lock itself
    }
    comp.flushScreen();
}

}  // namespace panekit
