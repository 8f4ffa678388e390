// The composer's input routing: keys with the prefix-key commands, mouse events with
// window drags, and the keyboard move and resize of the top window.
#include <mutex>

#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/draw/canvas.h"

namespace panekit {

namespace {

bool isArrow(KeyCode key) {
    return key == KeyArrowUp || key == KeyArrowDown || key == KeyArrowLeft || key == KeyArrowRight;
}

// A press on one of these acts at once in processMouse and starts no drag, so it leaves the drag
// anchor alone.
bool isTitleButton(HitResult hit) {
    return hit == HitButtonClose || hit == HitButtonBottom || hit == HitButtonMaximize;
}

Event keyEvent(KeyCode key) {
    Event ev = BareEvent(EventKey);
    ev.Key = key;
    return ev;
}

// The window rectangle after one drag step, and which of position and size it sets.
struct DragStep {
    int x, y, w, h;
    bool setsPos;
    bool setsSize;
};

// Turns a pointer move of dx, dy cells into a new rectangle. Pulling the left or top edge moves
// the origin and takes the same amount off the size, so the opposite edge stays put: x = 10, w =
// 20 with dx = 3 gives x = 13, w = 17, and the right edge stays at 30. The screen limits are
// checked by processWindowDrag.
DragStep dragStep(DragType type, int x, int y, int w, int h, int dx, int dy) {
    switch (type) {
        case DragMove:
            return {x + dx, y + dy, w, h, true, false};
        case DragResizeLeft:
            return {x + dx, y, w - dx, h, true, true};
        case DragResizeRight:
            return {x, y, w + dx, h, false, true};
        case DragResizeBottom:
            return {x, y, w, h + dy, false, true};
        case DragResizeBottomLeft:
            return {x + dx, y, w - dx, h + dy, true, true};
        case DragResizeBottomRight:
            return {x, y, w + dx, h + dy, false, true};
        case DragResizeTopLeft:
            return {x + dx, y + dy, w - dx, h - dy, true, true};
        case DragResizeTopRight:
            return {x, y + dy, w + dx, h - dy, true, true};
        default:
            return {x, y, w, h, false, false};
    }
}

// The title row moves the window and the other border parts resize it. Buttons and the inside give
// DragNone, which starts nothing.
DragType dragForHit(HitResult hit) {
    switch (hit) {
        case HitTop:
            return DragMove;
        case HitBottom:
            return DragResizeBottom;
        case HitRight:
            return DragResizeRight;
        case HitLeft:
            return DragResizeLeft;
        case HitTopLeft:
            return DragResizeTopLeft;
        case HitTopRight:
            return DragResizeTopRight;
        case HitBottomRight:
            return DragResizeBottomRight;
        case HitBottomLeft:
            return DragResizeBottomLeft;
        default:
            return DragNone;
    }
}

}  // namespace

// Keys.

void Composer::processKey(const Event& ev) {
    // KeyEsc in lastKey stands for "no prefix waiting"; another value is the prefix key typed
    // earlier.
    const bool pending = lastKey != KeyEsc;
    if (ev.Key == KeyEsc && pending) {
        lastKey = KeyEsc;
        return;
    }
    const bool prefix = IsDeadKey(ev.Key);
    // The first prefix key is held back from the window, because only the next key decides whether
    // the pair is a command.
    if (prefix && !pending) {
        lastKey = ev.Key;
        return;
    }
    // A second prefix key is not delivered here, since in a pair such as Ctrl+Q Ctrl+Q it is the
    // command itself. The command runs after the delivery, so it acts on whatever window the key's
    // handler left on top.
    if (!prefix) deliverAndDraw(ev);
    if (pending) runPrefixCommand(ev);
}

// A consumer, when set, takes the key in place of the top window. The local pointer is used for
// both delivery and drawing, so the same control is drawn even if its handler changes the
// consumer.
void Composer::deliverAndDraw(const Event& ev) {
    const ControlPtr target = consumer;
    if (target) {
        target->ProcessEvent(ev);
    } else if (ControlPtr top = topWindow()) {
        top->ProcessEvent(ev);
    }
    // Taken only after the handler has returned: RefreshScreen takes this lock too, and a handler
    // may call it.
    std::lock_guard frame(frameMtx);
    if (target) {
        drawUnderLock(target);
    } else if (ControlPtr now = topWindow()) {
        now->Draw();  // the key may have closed the window: whichever is on top now
    }
    flushScreen();
}

void Composer::drawUnderLock(const ControlPtr& c) {
    // A window takes the update lock itself; other controls draw on the shared canvas
    // and need it taken for them.
    if (AsWindow(c)) {
        c->Draw();
        return;
    }
    ScopedUpdate update(*this);
    c->Draw();
}

// A matched command returns with lastKey unchanged, so after one Ctrl+P or Ctrl+S further arrows
// keep moving or resizing the window. Esc, or a key that completes no command, ends the sequence.
void Composer::runPrefixCommand(const Event& ev) {
    // Copied because the path for unknown pairs clears lastKey before it sends the prefix on.
    const KeyCode prefix = lastKey;
    const KeyCode key = ev.Key;

    if (prefix == KeyCtrlQ && key == KeyCtrlQ) {
        Stop();
        return;
    }
    if (prefix == KeyCtrlS && isArrow(key)) {
        resizeTopWindow(ev);
        return;
    }
    if (prefix == KeyCtrlP && isArrow(key)) {
        moveTopWindow(ev);
        return;
    }
    if (prefix == KeyCtrlW) {
        if (key == KeyCtrlC) {
            closeTopWindow();
            return;
        }
        if (key == KeyBackspace) {
            moveActiveWindowToBottom();
            return;
        }
        if (key == KeyEnter) {
            toggleTopWindowMaximized();
            return;
        }
    }

    // Not a command: the window gets both keys as plain key codes.
    lastKey = KeyEsc;
    sendEventToActiveWindow(keyEvent(prefix));
    sendEventToActiveWindow(keyEvent(key));
}

// The shortcut works only where the title button would: on a sizable window that has
// ButtonMaximize.
void Composer::toggleTopWindowMaximized() {
    auto window = AsWindow(topWindow());
    if (!window || !window->Sizable() || !(window->TitleButtons() & ButtonMaximize)) return;
    window->SetMaximized(!window->Maximized());
    RefreshScreen();
}

// Moves the window by one cell. It may touch the screen edge but not cross it: with a screen 80
// wide and w = 10, x stops at 70. A move blocked by the edge still returns true; false means the
// top control is no movable window.
bool Composer::moveTopWindow(const Event& ev) {
    auto window = AsWindow(topWindow());
    if (!window || !window->Movable()) return false;

    auto [x, y] = window->Pos();
    auto [w, h] = window->Size();
    auto [screenW, screenH] = canvas.ScreenSize();
    int nx = x;
    int ny = y;
    if (ev.Key == KeyArrowUp && y > 0) {
        --ny;
    } else if (ev.Key == KeyArrowDown && y + h < screenH) {
        ++ny;
    } else if (ev.Key == KeyArrowLeft && x > 0) {
        --nx;
    } else if (ev.Key == KeyArrowRight && x + w < screenW) {
        ++nx;
    }
    if (nx != x || ny != y) {
        window->SetPos(nx, ny);
        Event moved = BareEvent(EventMove);
        moved.X = nx;
        moved.Y = ny;
        // Sent after SetPos, because Window answers EventMove by placing its children again from
        // the new position.
        window->ProcessEvent(moved);
        RefreshScreen();
    }
    return true;
}

// The origin stays fixed, so Left and Up pull in the right and bottom edges, and they stop at the
// window's Constraints: with w = minW, Left changes nothing and the result is still true.
bool Composer::resizeTopWindow(const Event& ev) {
    auto window = AsWindow(topWindow());
    if (!window || !window->Sizable()) return false;

    auto [w, h] = window->Size();
    auto [minW, minH] = window->Constraints();
    int nw = w;
    int nh = h;
    if (ev.Key == KeyArrowUp && h > minH) {
        --nh;
    } else if (ev.Key == KeyArrowLeft && w > minW) {
        --nw;
    } else if (ev.Key == KeyArrowDown) {
        ++nh;
    } else if (ev.Key == KeyArrowRight) {
        ++nw;
    }
    if (nw != w || nh != h) {
        window->SetSize(nw, nh);
        window->ProcessEvent(BareEvent(EventResize));
        RefreshScreen();
    }
    return true;
}

// Mouse.

void Composer::processMouse(const Event& ev) {
    // A consumer takes the event before any window is looked up, so raising, dragging and the
    // title buttons are out of reach while it is set.
    if (ControlPtr target = consumer) {
        target->ProcessEvent(ev);
        std::lock_guard frame(frameMtx);
        drawUnderLock(target);
        flushScreen();
        return;
    }

    auto [view, hit] = checkWindowUnderMouse(static_cast<int>(ev.X), static_cast<int>(ev.Y));
    ControlPtr top = topWindow();
    // During a drag the pointer can run ahead of the window, for instance after a refused step.
    // The top window keeps the events until the release, so no other window is raised on the way.
    if (dragType != DragNone) view = top;

    if (view != top) {
        // Under a modal top window nothing can be raised: the event falls through to the end of
        // the function and goes to the modal window itself.
        if (!top || !top->Modal()) {
            // The click that raises a window does not reach it.
            activateWindow(view);
            return;
        }
    } else if (ev.Key == MouseRelease && dragType != DragNone) {
        // The release that ends a drag is used up here, so the window sees neither it nor a click.
        dragType = DragNone;
        return;
    } else if (ev.Mod == ModMotion && dragType != DragNone) {
        processWindowDrag(ev);
        return;
    } else if (ev.Key == MouseLeft && hit != HitInside) {
        // processWindowDrag measures from lastX and lastY, so the cell of the press must be stored
        // before a drag begins.
        if (!isTitleButton(hit)) {
            lastX = mdownX = static_cast<int>(ev.X);
            lastY = mdownY = static_cast<int>(ev.Y);
        }
        if (hit == HitButtonClose) {
            closeTopWindow();
        } else if (hit == HitButtonBottom) {
            moveActiveWindowToBottom();
        } else if (hit == HitButtonMaximize) {
            // Sizable is not asked here, since Window::HitTest reports this button only for a
            // sizable window that shows it. The main loop redraws the screen before it takes the
            // next event.
            if (auto window = AsWindow(top)) window->SetMaximized(!window->Maximized());
        } else {
            DragType drag = dragForHit(hit);
            if (drag != DragNone) dragType = drag;
        }
        return;
    }

    if (ev.Key == MouseLeft) {
        lastX = mdownX = static_cast<int>(ev.X);
        lastY = mdownY = static_cast<int>(ev.Y);
        sendEventToActiveWindow(ev);
    } else if (ev.Key == MouseRelease) {
        deliverRelease(ev);
    } else {
        sendEventToActiveWindow(ev);
    }
}

// The window gets the raw release first and then, if the checks pass, a copy of it as EventClick.
// The local pointer keeps the window alive through both calls even when the first one closes it.
void Composer::deliverRelease(const Event& ev) {
    ControlPtr top = topWindow();
    if (!top) return;
    top->ProcessEvent(ev);
    if (ev.X != lastX && ev.Y != lastY) return;
    // When the release closed or lowered its window, the click belongs to nobody: it
    // must not land on whatever window lies beneath.
    if (topWindow() != top) return;
    Event click = ev;
    click.Type = EventClick;
    top->ProcessEvent(click);
}

void Composer::processWindowDrag(const Event& ev) {
    if (ev.Mod != ModMotion || dragType == DragNone) return;
    const int dx = static_cast<int>(ev.X) - lastX;
    const int dy = static_cast<int>(ev.Y) - lastY;
    if (dx == 0 && dy == 0) return;

    ControlPtr window = topWindow();
    if (!window) return;
    auto [x, y] = window->Pos();
    auto [w, h] = window->Size();
    auto [screenW, screenH] = canvas.ScreenSize();
    // The step is worked out in full before anything changes, so a refused one leaves the window
    // as it was. On a screen 80 wide, x + w = 79 passes and 80 is refused.
    DragStep step = dragStep(dragType, x, y, w, h, dx, dy);
    // The window keeps one free column and row at the screen's right and bottom edges;
    // a refused step leaves the anchor, so the next motion is measured from it.
    if (step.x < 0 || step.y < 0 || step.x + step.w >= screenW || step.y + step.h >= screenH) {
        return;
    }

    lastX = static_cast<int>(ev.X);
    lastY = static_cast<int>(ev.Y);
    if (step.setsPos) window->SetPos(step.x, step.y);
    if (step.setsSize) window->SetSize(step.w, step.h);
    // Position and size are both set before either event goes out, so the children are laid out
    // from the final rectangle.
    if (step.setsPos) {
        Event moved = BareEvent(EventMove);
        moved.X = step.x;
        moved.Y = step.y;
        window->ProcessEvent(moved);
    }
    if (step.setsSize) window->ProcessEvent(BareEvent(EventResize));
    RefreshScreen();
}

}  // namespace panekit
