/*
 * Keeps the control tree and lays it out as nested boxes. Adding a child raises minimum sizes from
 * the parent up to the root; sizes are then handed down from the root by ResizeChildren, and
 * PlaceChildren turns them into positions, so the two must run in that order. Removal replays the
 * additions, while a visibility change only posts events that ask for a new layout. Hidden
 * children are left out of every layout step through visibleChildren.
 */
#include "panekit/core/base_control.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/draw/fatal.h"

namespace panekit {

namespace {

std::mutex posterMutex;
// The caller must hold posterMutex while it uses the returned reference.
std::function<void(const Event&)>& posterSlot() {
    static std::function<void(const Event&)> poster;
    return poster;
}

void postEvent(const Event& ev) {
    std::function<void(const Event&)> poster;
    {
        // Copies the poster and calls it after unlocking, so a poster may itself replace the
        // poster without deadlock.
        std::lock_guard lock(posterMutex);
        poster = posterSlot();
    }
    if (poster) {
        poster(ev);
    } else {
        PutEvent(ev);
    }
}

ControlPtr topmostAncestor(ControlPtr c) {
    while (auto up = c->Parent()) c = std::move(up);
    return c;
}

}  // namespace

ScopedControlEventPoster::ScopedControlEventPoster(std::function<void(const Event&)> poster) {
    std::lock_guard lock(posterMutex);
    // Each object remembers the poster it replaced, so nested ones must end in reverse order of
    // creation.
    previous_ = std::exchange(posterSlot(), std::move(poster));
}

ScopedControlEventPoster::~ScopedControlEventPoster() {
    std::lock_guard lock(posterMutex);
    posterSlot() = std::move(previous_);
}

std::int64_t nextRefId() { return globalRefId.fetch_add(1) + 1; }

BaseControl::BaseControl() : refID(nextRefId()) {}

std::shared_ptr<BaseControl> NewBaseControl() { return std::make_shared<BaseControl>(); }

// Plain accessors.

bool BaseControl::Active() { return !inactive.load(); }

void BaseControl::SetActive(bool active) {
    // Stored before the callback, which therefore sees the new state through Active(). The
    // callback runs even if the state did not change.
    inactive.store(!active);
    if (onActive) onActive(active);
}

void BaseControl::OnActive(std::function<void(bool)> fn) { onActive = std::move(fn); }

std::pair<ColorAttr, ColorAttr> BaseControl::ActiveColors() { return {fgActive, bgActive}; }
void BaseControl::SetActiveTextColor(ColorAttr clr) { fgActive = clr; }
void BaseControl::SetActiveBackColor(ColorAttr clr) { bgActive = clr; }
ColorAttr BaseControl::TextColor() { return fg; }
void BaseControl::SetTextColor(ColorAttr clr) { fg = clr; }
ColorAttr BaseControl::BackColor() { return bg; }
void BaseControl::SetBackColor(ColorAttr clr) { bg = clr; }

panekit::Align BaseControl::Align() { return align; }
void BaseControl::SetAlign(panekit::Align a) { align = a; }

std::string BaseControl::Title() { return title; }
void BaseControl::SetTitle(const std::string& t) { title = t; }
std::string BaseControl::Style() { return style; }
void BaseControl::SetStyle(const std::string& s) { style = s; }

std::pair<int, int> BaseControl::Size() { return {width, height}; }
std::pair<int, int> BaseControl::Pos() { return {x, y}; }
std::pair<int, int> BaseControl::Constraints() { return {minW, minH}; }

bool BaseControl::TabStop() { return !tabSkip; }
void BaseControl::SetTabStop(bool tabstop) { tabSkip = !tabstop; }

bool BaseControl::Enabled() {
    std::shared_lock lock(mtx);
    return !disabled;
}

void BaseControl::SetEnabled(bool enabled) {
    std::unique_lock lock(mtx);
    disabled = !enabled;
}

bool BaseControl::Visible() { return !isHidden(); }

bool BaseControl::isHidden() const {
    // Must not be called by code that already holds this control's mtx.
    std::shared_lock lock(mtx);
    return hidden;
}

ControlPtr BaseControl::Parent() { return parent.lock(); }

void BaseControl::SetParent(const ControlPtr& p) {
    // The first parent stays for as long as it lives; later calls are ignored until it has
    // expired.
    if (parent.lock()) return;
    parent = p;
}

bool BaseControl::Modal() { return modal; }
void BaseControl::SetModal(bool m) { modal = m; }

std::pair<int, int> BaseControl::Paddings() { return {padX, padY}; }

void BaseControl::SetPaddings(int px, int py) {
    // A negative number leaves that side unchanged, so SetPaddings(-1, 2) sets only the vertical
    // padding. SetGaps works the same way.
    if (px >= 0) padX = px;
    if (py >= 0) padY = py;
}

std::pair<int, int> BaseControl::Gaps() { return {gapX, gapY}; }

void BaseControl::SetGaps(int dx, int dy) {
    if (dx >= 0) gapX = dx;
    if (dy >= 0) gapY = dy;
}

PackType BaseControl::Pack() { return pack; }
void BaseControl::SetPack(PackType p) { pack = p; }

int BaseControl::Scale() { return scale; }

void BaseControl::SetScale(int s) {
    // Scale 0 is valid and means that the control gets no share of spare room in ResizeChildren.
    if (s >= 0) scale = s;
}

bool BaseControl::Clipped() { return clipped; }
void BaseControl::SetClipped(bool c) { clipped = c; }
void BaseControl::setClipper(const rect& r) { clipper = r; }

std::int64_t BaseControl::RefID() { return refID; }

ControlList BaseControl::Children() { return children; }

bool BaseControl::ChildExists(const Control* control) {
    return std::any_of(children.begin(), children.end(),
                       [control](const ControlPtr& child) { return child.get() == control; });
}

void BaseControl::Draw() { Fatal("BaseControl Draw Called"); }

// Sizes.

void BaseControl::SetSize(int w, int h) {
    width = std::max(w, minW);
    height = std::max(h, minH);
}

void BaseControl::SetConstraints(int minw, int minh) {
    minW = minw;
    minH = minh;
    // This only ever grows the size: lowering the constraints permits a smaller size later but
    // does not shrink the control now.
    applyConstraints();
}

void BaseControl::applyConstraints() {
    if (width < minW || height < minH) {
        BaseControl::SetSize(std::max(width, minW), std::max(height, minH));
    }
}

// A clipped control keeps the offset of its (possibly scrolled) content from its clip
// rectangle when it moves.
void BaseControl::SetPos(int newX, int newY) {
    if (clipped && clipper) {
        auto [cx, cy, cw, ch] = BaseControl::Clipper();
        // The offsets must be taken before the clip rectangle moves. With y -3, clipper y 1 and
        // padY 1, distY is 4; moving to 10 gives clipper y 11 and y 7, still 4 apart.
        int distX = cx - x;
        int distY = cy - y;
        clipper->x = newX + padX;
        clipper->y = newY + padY;
        x = newX - distX + padX;
        y = newY - distY + padY;
        return;
    }
    x = newX;
    y = newY;
}

// Layout.

ControlList BaseControl::visibleChildren() const {
    ControlList visible;
    for (const auto& child : children) {
        if (child->Visible()) visible.push_back(child);
    }
    return visible;
}

int BaseControl::ChildrenScale() {
    ControlList visible = visibleChildren();
    if (visible.empty()) return scale;
    int total = 0;
    for (const auto& child : visible) total += child->Scale();
    return total;
}

std::pair<int, int> BaseControl::MinimalSize() {
    ControlList visible = visibleChildren();
    int n = static_cast<int>(visible.size());
    // Without visible children the constraints alone decide. Otherwise sizes add up along the pack
    // direction and the largest counts across it: three children of height 2 packed vertically
    // with padY 1 and gapY 1 need 2 + 2 + 6 = 10.
    if (n == 0) return {minW, minH};

    int w = 0;
    int h = 0;
    if (pack == Vertical) {
        w = 2 * padX;
        h = 2 * padY + (n - 1) * gapY;
    } else {
        w = 2 * padX + (n - 1) * gapX;
        h = 2 * padY;
    }
    // A clipped child counts in the gaps but not with its size: it scrolls its content.
    for (const auto& child : visible) {
        if (child->Clipped()) continue;
        auto [cw, ch] = child->MinimalSize();
        if (pack == Vertical) {
            w = std::max(w, cw + 2 * padX);
            h += ch;
        } else {
            w += cw;
            h = std::max(h, ch + 2 * padY);
        }
    }
    return {std::max(w, minW), std::max(h, minH)};
}

void BaseControl::ResizeChildren() {
    ControlList visible = visibleChildren();
    int n = static_cast<int>(visible.size());
    if (n == 0) return;

    const bool vertical = pack == Vertical;
    int fullWidth = width - 2 * padX;
    int fullHeight = height - 2 * padY;
    if (vertical) {
        fullHeight -= (n - 1) * gapY;
    } else {
        fullWidth -= (n - 1) * gapX;
    }

    int totalSc = BaseControl::ChildrenScale();
    int minSum = 0;
    for (const auto& child : visible) {
        // Clipped children count here, unlike in MinimalSize, so diff can be negative. Scaled
        // children then get less than their minimal size, though BaseControl::SetSize stops at
        // their constraints.
        auto [cw, ch] = child->MinimalSize();
        minSum += vertical ? ch : cw;
    }
    int diff = (vertical ? fullHeight : fullWidth) - minSum;

    // The share per scale unit is computed in single precision and truncated toward zero.
    int aStep = 0;
    // With no scaled child the spare room stays unused after the last one.
    if (totalSc > 0) {
        aStep = static_cast<int>(static_cast<float>(diff) / static_cast<float>(totalSc));
    }

    // For width 20 without paddings or gaps, minimal widths 3 and 4 and scales 1 and 2, diff is 13
    // and aStep 4. The first child becomes 7 wide; then diff is 9 and totalSc 2, so the second
    // takes all 9 and becomes 13.
    for (const auto& child : visible) {
        auto [cw, ch] = child->MinimalSize();
        int sc = child->Scale();
        int add = 0;
        if (sc != 0) {
            // The last child with a share takes the remainder of the division.
            add = sc == totalSc ? diff : aStep * sc;
        }
        if (vertical) {
            child->SetSize(fullWidth, ch + add);
        } else {
            child->SetSize(cw + add, fullHeight);
        }
        // The child needs its final size first, since it divides that among its own children.
        child->ResizeChildren();
        diff -= add;
        totalSc -= sc;
    }
}

void BaseControl::PlaceChildren() {
    ControlList visible = visibleChildren();
    if (visible.empty()) return;

    int xx = x + padX;
    int yy = y + padY;
    for (const auto& child : visible) {
        // The child is moved before its own PlaceChildren call, which starts from its new
        // position.
        child->SetPos(xx, yy);
        auto [w, h] = child->Size();
        if (pack == Vertical) {
            yy += h + gapY;
        } else {
            xx += w + gapX;
        }
        child->PlaceChildren();
    }
}

// Tree changes.

void BaseControl::AddChild(ControlPtr control) {
    if (children.empty()) {
        children.push_back(std::move(control));
    } else if (BaseControl::ChildExists(control.get())) {
        Fatal("Double adding a child");
    } else {
        children.push_back(std::move(control));
    }

    // Grow this control and every ancestor that became too small for its content.
    {
        // The larger of needed and current size becomes the constraint, so a side that was already
        // big enough can no longer shrink below its present size either.
        auto [ww, hh] = BaseControl::MinimalSize();
        if (ww > width || hh > height) {
            BaseControl::SetConstraints(std::max(ww, width), std::max(hh, height));
        }
    }
    ControlPtr topmost;
    // Goes from the bottom up because a raised constraint counts in the MinimalSize of the next
    // ancestor.
    for (ControlPtr up = BaseControl::Parent(); up; up = up->Parent()) {
        auto [ww, hh] = up->MinimalSize();
        auto [cw, ch] = up->Size();
        if (ww > cw || hh > ch) up->SetConstraints(std::max(ww, cw), std::max(hh, ch));
        topmost = up;
    }

    // Growth can shift siblings anywhere in the tree, so the layout starts again at the root.
    if (topmost) {
        topmost->ResizeChildren();
        topmost->PlaceChildren();
    } else {
        BaseControl::ResizeChildren();
        BaseControl::PlaceChildren();
    }

    // Done after the layout, as the rectangle comes from the final position and size. It is
    // created once; SetPos moves it from then on.
    if (clipped && !clipper) {
        auto [cx, cy, cw, ch] = calcOwnClipper();
        setClipper(rect{cx, cy, cw, ch});
    }
}

// The layout is worked out again by adding the remaining children back one by one.
void BaseControl::removeChild(const Control* control) {
    ControlList kept;
    std::int64_t goneId = const_cast<Control*>(control)->RefID();
    for (const auto& child : children) {
        if (child->RefID() != goneId) kept.push_back(child);
    }
    // Must be emptied first, or AddChild would report the kept children as doubles.
    children.clear();
    for (auto& child : kept) BaseControl::AddChild(std::move(child));
}

void BaseControl::Destroy() {
    ControlPtr p = BaseControl::Parent();
    if (!p) return;
    // May release the last owner of this control, so nothing of it is touched afterwards. The
    // parent's constraints are then dropped so that a later layout can make it smaller.
    p->removeChild(this);
    p->SetConstraints(0, 0);
}

// Visibility. The follow-up (moving the focus on, laying the window out again) is posted
// to the main loop from a task of its own, so the layout runs on the main loop's task.
void BaseControl::SetVisible(bool visible) {
    // Held to the end of the function, so nothing called here may use Visible() or Enabled() on
    // this control. Without a parent only the flag changes and no event is posted.
    std::unique_lock lock(mtx);
    if (visible == !hidden) return;
    hidden = !visible;

    ControlPtr p = BaseControl::Parent();
    if (!p) return;
    ControlPtr top = topmostAncestor(p);
    ControlPtr self = weak_from_this().lock();
    // The captured pointers keep both controls alive until the events are posted.
    std::thread([self = std::move(self), top = std::move(top)] {
        if (self && self->Active() && FindFirstActiveControl(self)) {
            Event tab = BareEvent(EventKey);
            tab.Key = KeyTab;
            postEvent(tab);
        }
        Event layout = BareEvent(EventLayout);
        layout.Target = top.get();
        postEvent(layout);
    }).detach();
}

// Clipping and drawing.

std::tuple<int, int, int, int> BaseControl::calcOwnClipper() const {
    return {x + padX, y + padY, width - 2 * padX, height - 2 * padY};
}

std::tuple<int, int, int, int> BaseControl::Clipper() {
    if (clipped && clipper) return {clipper->x, clipper->y, clipper->w, clipper->h};
    return calcOwnClipper();
}

void BaseControl::DrawChildren() {
    if (isHidden()) return;

    ScopedClip savedClip;
    int cx, cy, cw, ch;
    ControlPtr self = weak_from_this().lock();
    // Inside another clipped control that one's rectangle applies, so nested content stays within
    // the scrolled area.
    ControlPtr clipOwner = self ? ClippedParent(self) : nullptr;
    if (clipOwner && clipOwner != self) {
        std::tie(cx, cy, cw, ch) = clipOwner->Clipper();
    } else {
        std::tie(cx, cy, cw, ch) = BaseControl::Clipper();
    }
    canvas.SetClipRect(cx, cy, cw, ch);
    // Hidden children are called too; each Draw has to check its own flag.
    for (const auto& child : children) child->Draw();
}

HitResult BaseControl::HitTest(int px, int py) {
    // With x 0 and width 10, columns 1 to 8 can be inside while 0 and 9 are border. A control at
    // most 2 cells wide or high has no inside.
    if (px > x && px < x + width - 1 && py > y && py < y + height - 1) return HitInside;
    if ((px == x || px == x + width - 1) && py >= y && py < y + height) return HitBorder;
    if ((py == y || py == y + height - 1) && px >= x && px < x + width) return HitBorder;
    return HitOutside;
}

bool BaseControl::ProcessEvent(const Event& ev) {
    ControlPtr self = weak_from_this().lock();
    // Without a std::shared_ptr owner there is no pointer to hand on, and the event counts as not
    // handled.
    if (!self) return false;
    return SendEventToChild(self, ev);
}

}  // namespace panekit
