/*
 * Searches control trees, moves the active flag between controls and passes events down to them.
 * The focus is not stored apart from the controls: it is whichever descendant a pre-order search
 * finds active, so ActivateControl clears the descendants before it sets one. SendEventToChild
 * joins these parts, using the position for a left click and the active control for other events.
 * NextControl only picks a candidate, and its caller has to move the flag.
 */
#include "panekit/core/ctrlutil.h"

#include <algorithm>

namespace panekit {

namespace {

void appendLinear(const ControlPtr& parent, const ControlPredicate& fn, ControlList& out) {
    for (const auto& child : parent->Children()) {
        if (fn(child)) out.push_back(child);
        appendLinear(child, fn, out);
    }
}

// Stops at the first match, testing a control before its children, so an active container is found
// ahead of an active control inside it.
ControlPtr firstMatch(const ControlPtr& parent, const ControlPredicate& fn) {
    for (const auto& child : parent->Children()) {
        if (fn(child)) return child;
        if (auto found = firstMatch(child, fn)) return found;
    }
    return nullptr;
}

bool isActive(const ControlPtr& c) { return c->Active(); }

bool isTabTarget(const ControlPtr& c) { return c->TabStop() && isVisible(c) && c->Enabled(); }

Event activateEvent(bool active) {
    Event ev = BareEvent(EventActivate);
    ev.X = active ? 1 : 0;
    return ev;
}

}  // namespace

ControlPtr ChildAt(const ControlPtr& parent, int x, int y) {
    auto [px, py] = parent->Pos();
    auto [pw, ph] = parent->Size();
    // The right and bottom edges are exclusive: px = 10 with pw = 5 covers columns 10 to 14.
    if (x < px || y < py || x >= px + pw || y >= py + ph) return nullptr;

    ControlList children = parent->Children();
    if (children.empty()) return parent;
    for (const auto& child : children) {
        // Skipping a hidden child skips its whole subtree. Where siblings overlap, the one added
        // first wins.
        if (!child->Visible()) continue;
        if (auto hit = ChildAt(child, x, y)) return hit;
    }
    return parent;
}

ControlPtr FindChild(const ControlPtr& parent, const Control* control) {
    if (parent.get() == control) return parent;
    for (const auto& child : parent->Children()) {
        if (child.get() == control) return child;
        if (auto found = FindChild(child, control)) return found;
    }
    return nullptr;
}

void DeactivateControls(const ControlPtr& parent) {
    for (const auto& child : parent->Children()) {
        if (child->Active()) {
            child->SetActive(false);
            child->ProcessEvent(activateEvent(false));
        }
        DeactivateControls(child);
    }
}

bool ActivateControl(const ControlPtr& parent, const ControlPtr& control) {
    // Runs before the lookup, so when control is not found no descendant is left active.
    DeactivateControls(parent);
    ControlPtr c = FindChild(parent, control.get());
    if (!c) return false;
    if (!c->Active()) {
        // The control handles this event while its Active is still false; the flag follows.
        c->ProcessEvent(activateEvent(true));
        c->SetActive(true);
    }
    return true;
}

ControlList getLinearControlList(const ControlPtr& parent, const ControlPredicate& fn) {
    ControlList out;
    appendLinear(parent, fn, out);
    return out;
}

ControlPtr FindFirstControl(const ControlPtr& parent, const ControlPredicate& fn) {
    return firstMatch(parent, fn);
}

ControlPtr ActiveControl(const ControlPtr& parent) { return firstMatch(parent, isActive); }

ControlPtr FindFirstActiveControl(const ControlPtr& parent) { return firstMatch(parent, isActive); }

// A hidden window therefore takes all its controls out of the Tab order. A null c gives true.
bool isVisible(const ControlPtr& c) {
    for (ControlPtr p = c; p; p = p->Parent()) {
        if (!p->Visible()) return false;
    }
    return true;
}

ControlPtr NextControl(const ControlPtr& parent, const ControlPtr& curr, bool next) {
    ControlList list = getLinearControlList(parent, isTabTarget);
    if (list.empty()) return nullptr;

    const int last = static_cast<int>(list.size()) - 1;
    int nextIndex = 0;
    int prevIndex = 0;
    auto it = std::find(list.begin(), list.end(), curr);
    if (curr && it != list.end()) {
        int i = static_cast<int>(it - list.begin());
        nextIndex = i + 1;
        prevIndex = i - 1;
    }
    // Wraps at both ends: with three controls, going on from index 2 gives 3 and then 0, and going
    // back from index 0 gives -1 and then 2.
    if (nextIndex > last) nextIndex = 0;
    if (prevIndex < 0) prevIndex = last;
    return list[next ? nextIndex : prevIndex];
}

bool SendEventToChild(const ControlPtr& parent, Event ev) {
    ControlPtr child;
    if (IsMouseClickEvent(ev)) {
        child = ChildAt(parent, static_cast<int>(ev.X), static_cast<int>(ev.Y));
        if (child && !child->Active()) ActivateControl(parent, child);
    } else {
        child = ActiveControl(parent);
    }
    // A click on a bare spot makes ChildAt return parent. Sending the event there would loop,
    // because Window::ProcessEvent itself calls this function.
    if (!child || child == parent) return false;

    ev.Target = child.get();
    bool handled = child->ProcessEvent(ev);
    // A scrolling container learns about events inside it, e.g. to follow the focus.
    ControlPtr clipOwner = ClippedParent(child);
    if (clipOwner != child) clipOwner->ProcessEvent(ev);
    return handled;
}

bool IsMouseClickEvent(const Event& ev) {
    return ev.Type == EventClick || (ev.Type == EventMouse && ev.Key == MouseLeft);
}

// With x = 2, w = 20 and a horizontal padding of 1, the inner part starts at 3 and is 18 wide.
std::tuple<int, int, int, int> CalcClipper(const ControlPtr& c) {
    auto [x, y] = c->Pos();
    auto [w, h] = c->Size();
    auto [px, py] = c->Paddings();
    return {x + px, y + py, w - 2 * px, h - 2 * py};
}

// The search starts at the parent, so c's own Clipped does not count; Window::moveFocus tests that
// itself.
ControlPtr ClippedParent(const ControlPtr& c) {
    for (ControlPtr p = c->Parent(); p; p = p->Parent()) {
        if (p->Clipped()) return p;
    }
    return c;
}

bool ControlInRect(const ControlPtr& c, int x, int y, int w, int h) {
    auto [cx, cy] = c->Pos();
    auto [cw, ch] = c->Size();
    // Edges may coincide: a control exactly as large as the rectangle is inside it.
    return cx >= x && cy >= y && cx + cw <= x + w && cy + ch <= y + h;
}

}  // namespace panekit
