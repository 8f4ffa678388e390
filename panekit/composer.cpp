/*
 * Routes key and mouse events either to a grabbing consumer or to the last window in the stack.
 * Window lookups copy the stack under a shared lock and release it before any handler runs, so
 * handlers and drawing can take the same mutex themselves. Key handling draws the receiver and
 * then flushes under the exclusive lock; a mouse event is followed by a draw and flush here only
 * on the consumer path.
 */
#include "panekit/composer.h"

#include <mutex>

#include "panekit/panekit2_api.h"
#include "panekit/term/terminal.h"

namespace panekit {

Composer comp;

void initComposer() {
    std::unique_lock lock(comp.mtx);
    comp.windows.clear();
    comp.windowBorder = BorderAuto;
    comp.consumer = nullptr;
    comp.lastKey = KeyEsc;
    comp.mdownX = comp.mdownY = 0;
    comp.lastX = comp.lastY = 0;
    comp.dragType = DragNone;
}

void Composer::BeginUpdate() { mtx.lock(); }

void Composer::EndUpdate() { mtx.unlock(); }

ControlList Composer::getWindowList() {
    std::shared_lock lock(mtx);
    return windows;
}

ControlPtr Composer::topWindow() {
    auto list = getWindowList();
    return list.empty() ? nullptr : list.back();
}

bool Composer::sendEventToActiveWindow(const Event& ev) {
    auto top = topWindow();
    return top ? top->ProcessEvent(ev) : false;
}

// Must not be called with mtx held: ScopedUpdate locks it again and the thread would deadlock.
void Composer::flushScreen() {
    ScopedUpdate update(*this);
    term::CurrentTerminal().Flush();
}

void Composer::processKey(const Event& ev) {
    if (consumer) {
        consumer->ProcessEvent(ev);
        consumer->Draw();
    } else if (auto top = topWindow()) {
        top->ProcessEvent(ev);
        top->Draw();
    }
    flushScreen();
}

void Composer::processMouse(const Event& ev) {
    if (consumer) {
        consumer->ProcessEvent(ev);
        consumer->Draw();
        flushScreen();
        return;
    }
    sendEventToActiveWindow(ev);
}

void Composer::closeTopWindow() {
    if (getWindowList().size() < 2) {
        Stop();
        return;
    }
    // Closing one of several windows needs DestroyWindow and activateWindow, which come
    // with the window operations.
}

}  // namespace panekit
