/*
 * Implements the top-level control: it draws its frame, title and buttons around its children,
 * tells which part of it a screen cell belongs to, and routes events inward. The composer calls
 * HitTest to choose between dragging, title buttons and delivery, so the button cells there must
 * match those in drawButtons. Keys go to the active child first and then to the window's own hook,
 * while Tab, Up and Down move the focus when no child takes them. Handlers are guarded by mtx,
 * copied under it and called after it is released.
 */
#include "panekit/core/window.h"

#include <algorithm>
#include <mutex>

#include "panekit/core/ctrlutil.h"
#include "panekit/draw/canvas.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

namespace {

constexpr int DefaultWidth = 10;
constexpr int DefaultHeight = 5;
constexpr int MaxSide = 1000;

// Sides from 1 to 1000 are kept; AutoSize, zero, negative and larger values give the fallback.
int sideOrDefault(int side, int fallback) {
    if (side == AutoSize || side < 1 || side > MaxSide) return fallback;
    return side;
}

// Glyph positions in the theme object "ViewButtons".
enum ButtonGlyph { GlyphMaximize = 0, GlyphBottom, GlyphClose, GlyphOpen, GlyphCloseBracket };
// Same order as ButtonGlyph, which indexes it.
constexpr char32_t FallbackButtonGlyphs[] = U"^_X[]";

bool isFocusKey(KeyCode key) { return key == KeyTab || key == KeyArrowUp || key == KeyArrowDown; }

}  // namespace

// The starting size also becomes the minimum: a window created as 40 by 10 cannot be shrunk below
// that with the keyboard until its constraints change.
Window::Window(int px, int py, int w, int h, const std::string& t) {
    w = sideOrDefault(w, DefaultWidth);
    h = sideOrDefault(h, DefaultHeight);
    BaseControl::SetConstraints(w, h);
    BaseControl::SetSize(w, h);
    BaseControl::SetPos(px, py);
    BaseControl::SetTitle(t);
    padX = 1;
    padY = 1;
    gapX = 1;
    gapY = 0;
    scale = 1;
    children.clear();
}

WindowPtr CreateWindow(int x, int y, int w, int h, const std::string& title) {
    return std::make_shared<Window>(x, y, w, h, title);
}

// Null for a null pointer and for a control that is not a Window, so callers need just one test.
WindowPtr AsWindow(const ControlPtr& c) { return std::dynamic_pointer_cast<Window>(c); }

// Needs a shared_ptr that already owns the window, which CreateWindow provides; calling it from
// the constructor would throw.
ControlPtr Window::self() { return shared_from_this(); }

// Drawing.

void Window::Draw() {
    if (windowHidden.load()) return;

    // Held for the whole drawing, so no other task that takes the update lock can draw in between.
    ScopedUpdate update;
    ScopedAttributes savedColors;

    ColorAttr textColor = RealColor(fg, style, "ViewText");
    ColorAttr backColor = RealColor(bg, style, "ViewBack");

    canvas.SetBackColor(backColor);
    canvas.FillRect(x, y, width, height, U' ');

    DrawChildren();

    // Set again because the children may have left other colours on the canvas. The frame is drawn
    // after them, so it covers whatever they put on the border cells.
    canvas.SetBackColor(backColor);
    canvas.SetTextColor(textColor);
    drawFrame();
    drawTitle();
    drawButtons();
}

void Window::drawFrame() {
    BorderStyle style = border;
    if (style == BorderAuto) style = Active() ? BorderThick : BorderThin;
    canvas.DrawFrame(x, y, width, height, style);
}

// Fits the title between the button groups. With width 20, two left buttons and a close button,
// maxw is 18 - 5 - 3 = 10 and the text starts at x + 6. Below 3 cells not even the dots would fit,
// so no title is drawn.
void Window::drawTitle() {
    ScopedAttributes savedColors;

    auto [left, right] = buttonCount();
    int maxw = width - 2;
    int startX = x + 1;
    if (left > 0) {
        maxw -= left + 3;
        startX = x + left + 4;
    }
    if (right > 0) maxw -= 3;
    if (maxw < 3) return;

    std::string text = title;
    // Colour tags take no cells, so the length is measured without them. With maxw = 10 a longer
    // title keeps 7 visible characters before the dots.
    if (RuneCount(UnColorizeText(text)) > maxw) {
        text = SliceColorized(text, 0, maxw - 3) + "...";
    }
    canvas.DrawText(startX, y, text);
}

void Window::drawButtons() {
    if (buttons == ButtonDefault) return;
    ScopedAttributes savedColors;

    std::u32string glyphs = DecodeUtf8(SysObject("ViewButtons"));
    // The theme may supply too few glyphs, and the code below indexes up to the fifth.
    if (glyphs.size() < 5) glyphs = FallbackButtonGlyphs;

    // The closing bracket lies on the corner cell, which HitTest reports as HitTopRight and not as
    // part of the button.
    if (buttons & ButtonClose) {
        canvas.putCharUnsafe(x + width - 3, y, glyphs[GlyphOpen]);
        canvas.putCharUnsafe(x + width - 2, y, glyphs[GlyphClose]);
        canvas.putCharUnsafe(x + width - 1, y, glyphs[GlyphCloseBracket]);
    }
    // The bottom button comes before the maximize button; HitTest relies on this order to tell
    // them apart.
    if (buttons & (ButtonBottom | ButtonMaximize)) {
        int cx = x + 1;
        canvas.putCharUnsafe(cx++, y, glyphs[GlyphOpen]);
        if (buttons & ButtonBottom) canvas.putCharUnsafe(cx++, y, glyphs[GlyphBottom]);
        if (buttons & ButtonMaximize) canvas.putCharUnsafe(cx++, y, glyphs[GlyphMaximize]);
        canvas.putCharUnsafe(cx, y, glyphs[GlyphCloseBracket]);
    }
}

std::pair<int, int> Window::buttonCount() const {
    int left = 0;
    if (buttons & ButtonBottom) ++left;
    if (buttons & ButtonMaximize) ++left;
    int right = (buttons & ButtonClose) ? 1 : 0;
    return {left, right};
}

// Hit test.

HitResult Window::HitTest(int px, int py) {
    const int right = x + width - 1;
    const int bottom = y + height - 1;

    if (px > x && px < right && py > y && py < bottom) return HitInside;

    HitResult hit = HitOutside;
    if (px == x && py == y) {
        hit = HitTopLeft;
    } else if (px == right && py == y) {
        hit = HitTopRight;
    } else if (px == x && py == bottom) {
        hit = HitBottomLeft;
    } else if (px == right && py == bottom) {
        hit = HitBottomRight;
    } else if (px == x && py > y && py < bottom) {
        hit = HitLeft;
    } else if (px == right && py > y && py < bottom) {
        hit = HitRight;
    } else if (py == bottom && px > x && px < right) {
        hit = HitBottom;
    } else if (py == y && px > x && px < right) {
        auto [left, rightCount] = buttonCount();
        // Counts the opening bracket and the buttons, so with two buttons titleStart is x + 4, the
        // cell of the closing bracket.
        int titleStart = x + (left > 0 ? left + 2 : 0);
        int titleEnd = x + width - (rightCount > 0 ? 3 : 0);
        if (px > titleStart && px < titleEnd) {
            hit = HitTop;
        } else if (rightCount > 0 && px == x + width - 2) {
            hit = HitButtonClose;
        } else if (left > 0 && px > x + 1 && px < x + left + 2) {
            int index = px - x - 2;
            // With both buttons, x + 2 is index 0, the bottom button, and x + 3 is index 1, the
            // maximize button. If only maximize is shown, it has index 0, which is why the flag is
            // tested too.
            bool bottomFirst = buttons & ButtonBottom;
            hit = (index == 0 && bottomFirst) ? HitButtonBottom : HitButtonMaximize;
        } else {
            hit = HitTop;  // a bracket
        }
    }

    if (hit == HitOutside) return hit;
    // Parts that may not act are reported as HitInside, so processMouse passes the press on to the
    // window and starts no drag.
    if (immovable && hit == HitTop) hit = HitInside;
    if (fixedSize) {
        switch (hit) {
            case HitBottom:
            case HitLeft:
            case HitRight:
            case HitTopLeft:
            case HitTopRight:
            case HitBottomLeft:
            case HitBottomRight:
            case HitButtonMaximize:
                hit = HitInside;
                break;
            default:
                break;
        }
    }
    return hit;
}

// Events.

bool Window::ProcessEvent(const Event& ev) {
    switch (ev.Type) {
        case EventKey:
            return isFocusKey(ev.Key) ? moveFocus(ev) : processKey(ev);
        case EventResize:
            BaseControl::ResizeChildren();
            BaseControl::PlaceChildren();
            return false;
        case EventMove:
            BaseControl::PlaceChildren();
            return false;
        case EventMouse:
            // Clears the focus first, so a click on a bare spot leaves no control active. A
            // control that was already active gets an EventActivate with X = 0 and then one with X
            // = 1.
            if (ev.Key == MouseLeft) DeactivateControls(self());
            return SendEventToChild(self(), ev);
        case EventClose: {
            CloseHandler handler;
            {
                std::shared_lock lock(mtx);
                // Copied so that the handler runs without the lock and may itself call OnClose,
                // which locks mtx exclusively.
                handler = onClose;
            }
            return handler ? handler(ev) : true;
        }
        default:
            return SendEventToChild(self(), ev);
    }
}

// The hook sees only keys that the active child did not handle. The shared pointer keeps its
// function and data alive even if OnKeyDown replaces them during the call.
bool Window::processKey(const Event& ev) {
    if (SendEventToChild(self(), ev)) return true;
    std::shared_ptr<keyDownCb> hook;
    {
        std::shared_lock lock(mtx);
        hook = onKeyDown;
    }
    if (!hook || !hook->fn) return false;
    return hook->fn(ev, hook->data);
}

bool Window::moveFocus(const Event& ev) {
    ControlPtr me = self();
    // The active control is asked first, so one that uses the arrows itself keeps the focus.
    if (SendEventToChild(me, ev)) return true;

    ControlPtr current = ActiveControl(me);
    ControlPtr next = NextControl(me, current, ev.Key != KeyArrowUp);

    // A scrolling container learns which of its descendants gets the focus.
    ControlPtr container;
    // Tested here because ClippedParent looks only above the control. The notice goes out before
    // the focus changes, and its Target is null when nothing can take the focus.
    if (current && current->Clipped()) {
        container = current;
    } else if (next) {
        container = ClippedParent(next);
    }
    if (container) {
        Event notice = BareEvent(EventActivateChild);
        notice.Target = next.get();
        notice.X = ev.Key == KeyArrowUp ? 1 : -1;
        container->ProcessEvent(notice);
    }

    // Also true when both are null. Otherwise the old control is switched off before the new one
    // is switched on, so the two are not active together.
    if (next == current) return true;

    if (current) {
        current->SetActive(false);
        Event off = BareEvent(EventActivate);
        off.X = 0;
        current->ProcessEvent(off);
    }
    if (next) {
        next->SetActive(true);
        Event on = BareEvent(EventActivate);
        on.X = 1;
        next->ProcessEvent(on);
    }
    return true;
}

// Size states and visibility.

void Window::SetMaximized(bool maximize) {
    // A repeated call must stop here: maximizing twice would overwrite the saved rectangle with
    // the full screen, and there would be nothing to restore.
    if (maximize == maximized) return;
    if (maximize) {
        origX = x;
        origY = y;
        origWidth = width;
        origHeight = height;
        maximized = true;
        auto [screenW, screenH] = canvas.ScreenSize();
        BaseControl::SetPos(0, 0);
        BaseControl::SetSize(screenW, screenH);
    } else {
        maximized = false;
        BaseControl::SetPos(origX, origY);
        BaseControl::SetSize(origWidth, origHeight);
    }
    // No EventResize is sent on this path, so the children are laid out directly.
    BaseControl::ResizeChildren();
    BaseControl::PlaceChildren();
}

bool Window::Maximized() { return maximized; }

// Leaves the maximized flag and the saved rectangle alone, so a maximized window can be fitted to
// a new screen size and still return to its old place.
void Window::SetBaseSize(int w, int h) { BaseControl::SetSize(w, h); }

void Window::CallScreenResizeHandler(const Event& ev) {
    ScreenResizeHandler handler;
    {
        std::shared_lock lock(mtx);
        handler = onScreenResize;
    }
    if (handler) handler(ev);
}

bool Window::Visible() { return !windowHidden.load(); }

void Window::SetVisible(bool visible) {
    // The exchange sets the flag and yields the old value in one step, so a call that changes
    // nothing does not raise or lower the window again.
    if (windowHidden.exchange(!visible) == !visible) return;
    if (visible) {
        comp.activateWindow(self());
        return;
    }
    // While the top window is modal, processMouse raises no other, so a hidden window must give
    // that up.
    SetModal(false);
    if (comp.topWindow().get() == this) comp.moveActiveWindowToBottom();
}

// Settings.

void Window::SetBorder(BorderStyle style) { border = style; }
BorderStyle Window::Border() const { return border; }

bool Window::Sizable() const { return !fixedSize; }
bool Window::Movable() const { return !immovable; }
void Window::SetSizable(bool sizable) { fixedSize = !sizable; }
void Window::SetMovable(bool movable) { immovable = !movable; }

ViewButton Window::TitleButtons() const { return buttons; }
void Window::SetTitleButtons(ViewButton b) { buttons = b; }

void Window::OnClose(CloseHandler fn) {
    std::unique_lock lock(mtx);
    onClose = std::move(fn);
}

// Each call builds a new record and leaves the old one untouched, since processKey may still be
// running it. An empty fn removes the hook.
void Window::OnKeyDown(std::function<bool(const Event&, std::any&)> fn, std::any data) {
    std::unique_lock lock(mtx);
    if (fn) {
        onKeyDown = std::make_shared<keyDownCb>(keyDownCb{std::move(data), std::move(fn)});
    } else {
        onKeyDown.reset();
    }
}

void Window::OnScreenResize(ScreenResizeHandler fn) {
    std::unique_lock lock(mtx);
    onScreenResize = std::move(fn);
}

}  // namespace panekit
