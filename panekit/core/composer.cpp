// The window stack: adding, raising, lowering, closing and removing windows.
#include "panekit/core/composer.h"

#include <algorithm>
#include <mutex>

#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/term/terminal.h"

namespace panekit {

Composer comp;

namespace {

Event activationEvent(bool active) {
    Event ev = BareEvent(EventActivate);
    ev.X = active ? 1 : 0;
    return ev;
}

bool contains(const ControlList& list, const ControlPtr& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

bool IsDeadKey(KeyCode key) {
    return key == KeyCtrlP || key == KeyCtrlQ || key == KeyCtrlS || key == KeyCtrlW;
}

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

void Composer::GrabEvents(ControlPtr c) { consumer = std::move(c); }

void Composer::ReleaseEvents() { consumer = nullptr; }

ControlList Composer::getWindowList() {
    std::shared_lock lock(mtx);
    return windows;
}

ControlPtr Composer::topWindow() {
    auto list = getWindowList();
    return list.empty() ? nullptr : list.back();
}

bool Composer::sendEventToActiveWindow(const Event& ev) {
    // The copy keeps the window alive while it handles the event, even when a handler
    // removes it from the stack.
    auto top = topWindow();
    return top ? top->ProcessEvent(ev) : false;
}

void Composer::flushScreen() {
    ScopedUpdate update(*this);
    term::CurrentTerminal().Flush();
}

std::shared_ptr<Window> Composer::AddWindow(int posX, int posY, int width, int height,
                                            const std::string& title, const WindowBuilder& build) {
    auto window = CreateWindow(posX, posY, width, height, title);
    window->SetBorder(windowBorder);
    // No lock needed while building: until the push below no other task knows the
    // window, and the push's lock hands the finished window over to the drawing task.
    if (build) build(window);
    {
        std::unique_lock lock(mtx);
        windows.push_back(window);
    }
    {
        std::lock_guard frame(frameMtx);
        window->Draw();
        flushScreen();
    }
    activateWindow(window);
    RefreshScreen();
    return window;
}

void Composer::DestroyWindow(const ControlPtr& view) {
    ControlPtr keep = view;  // the caller's reference may be the stack's own entry
    if (!keep || !contains(getWindowList(), keep)) return;

    // The notice goes to the window being removed: a close handler that is told this
    // way must not be another window's.
    keep->ProcessEvent(BareEvent(EventClose));

    ControlPtr newTop;
    {
        std::unique_lock lock(mtx);
        ControlList remaining;
        for (const auto& w : windows) {
            if (w != keep) remaining.push_back(w);
        }
        // Its close handler may have removed it already.
        if (remaining.size() == windows.size()) return;
        if (!remaining.empty()) {
            windows = std::move(remaining);
            newTop = windows.back();
        }
    }
    if (!newTop) {
        // The last window stays on the stack until the main loop has ended.
        Stop();
        return;
    }
    // Not activateWindow(newTop): a window that another task added since the removal
    // is above newTop, and raising newTop would bury it.
    activateTopWindow();
}

void Composer::activateTopWindow() {
    ControlList list = getWindowList();
    if (list.empty()) return;
    for (const auto& w : list) w->SetActive(false);
    list.back()->SetActive(true);
}

bool Composer::activateWindow(const ControlPtr& window) {
    ControlList list = getWindowList();
    if (!list.empty() && window && list.back() == window) {
        for (const auto& w : list) w->SetActive(false);
        window->SetActive(true);
        return true;
    }
    if (list.empty()) return false;

    bool met = false;
    for (const auto& w : list) {
        if (w == window) {
            met = true;
        } else {
            w->SetActive(false);
        }
    }
    if (!met) return false;

    window->SetActive(true);
    std::unique_lock lock(mtx);
    // Another task may have changed the stack since the copy: reorder the stack as it is.
    auto it = std::find(windows.begin(), windows.end(), window);
    if (it == windows.end()) return false;
    windows.erase(it);
    windows.push_back(window);
    return true;
}

bool Composer::moveActiveWindowToBottom() {
    ControlList list = getWindowList();
    if (list.size() < 2) return false;
    if (list.back()->Modal()) return false;
    if (std::none_of(list.begin(), list.end(), [](const ControlPtr& w) { return w->Visible(); })) {
        return false;
    }

    list.back()->ProcessEvent(activationEvent(false));

    ControlPtr newTop;
    // Hidden windows are passed over; one turn of the whole stack is the most it takes.
    for (std::size_t turn = 0; turn < list.size(); ++turn) {
        {
            std::unique_lock lock(mtx);
            if (windows.empty()) break;
            std::rotate(windows.begin(), windows.end() - 1, windows.end());
            newTop = windows.back();
        }
        if (newTop->Visible()) break;
    }
    if (!newTop || !activateWindow(newTop)) return false;
    newTop->ProcessEvent(activationEvent(true));
    RefreshScreen();
    return true;
}

std::pair<ControlPtr, HitResult> Composer::checkWindowUnderMouse(int screenX, int screenY) {
    ControlList list = getWindowList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        HitResult hit = (*it)->HitTest(screenX, screenY);
        if (hit != HitOutside) return {*it, hit};
    }
    return {nullptr, HitOutside};
}

void Composer::closeTopWindow() {
    ControlList list = getWindowList();
    if (list.size() < 2) {
        Stop();
        return;
    }
    ControlPtr top = list.back();
    Event request = BareEvent(EventClose);
    request.X = 1;
    if (top->ProcessEvent(request)) {
        DestroyWindow(top);
        if (ControlPtr newTop = topWindow()) {
            activateWindow(newTop);
            newTop->ProcessEvent(activationEvent(true));
        }
    }
    RefreshScreen();
}

}  // namespace panekit
