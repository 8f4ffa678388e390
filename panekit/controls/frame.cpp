/*
 * Builds and draws a container, and scrolls it by moving its own position rather than keeping a
 * separate scroll offset. An EventActivateChild event leads to scrollTo, which shifts x and y and
 * lays the children out again. Drawing then derives the thumb from where the active child stands,
 * and paints the children last, over the background.
 */
#include "panekit/controls/frame.h"

#include <cmath>
#include <cstdlib>

#include "panekit/core/ctrlutil.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

std::shared_ptr<Frame> CreateFrame(const ControlPtr& parent, int width, int height, BorderStyle bs,
                                   int scale) {
    auto frame = std::make_shared<Frame>();
    if (height == AutoSize) height = 3;
    if (width == AutoSize) width = 5;
    if (bs == BorderAuto) bs = BorderNone;

    frame->SetSize(width, height);
    frame->SetConstraints(width, height);
    frame->border = bs;
    frame->SetParent(parent);
    frame->SetScale(scale);
    frame->SetTabStop(false);
    frame->SetGaps(0, 0);
    const int pad = bs == BorderNone ? 0 : 1;
    frame->SetPaddings(pad, pad);

    if (parent) parent->AddChild(frame);
    return frame;
}

void Frame::Draw() {
    if (isHidden()) return;
    ScopedAttributes savedColors;

    auto [cx, cy, cw, ch] = Clipper();
    if (scrollable) {
        drawScrollBar(cx + cw, cy, ch);
    }

    ColorAttr textColor = RealColor(fg, style, "ViewText");
    ColorAttr backColor = RealColor(bg, style, "ViewBack");
    if (border == BorderNone) {
        canvas.SetBackColor(backColor);
        // The fill stops before column cx + cw, so it leaves the scroll bar drawn there above
        // intact.
        canvas.FillRect(cx, cy, cw, ch, U' ');
    } else {
        drawBorderAndTitle(textColor, backColor);
    }

    DrawChildren();
}

// The thumb follows the active child's distance from the top of the content.
void Frame::drawScrollBar(int barX, int barY, int barHeight) {
    if (ControlPtr active = ActiveControl(shared_from_this())) {
        int childY = active->Pos().second;
        int dist = std::abs(y + padY - childY);
        // The distance is taken as a percentage of the frame's height and scaled to the track
        // between the arrows. Distance 20 in height 40 is 50, and a bar of 12 rows gives 10 / (100
        // / 50) = 5. Without an active child the last value is kept.
        double prop = dist > 0 ? dist * 100.0 / height : 0.0;
        lastScrollProp =
            prop > 0 ? static_cast<int>(std::round((barHeight - 2) / (100.0 / prop))) : 0;
    }
    canvas.DrawScrollBar(barX, barY, 1, barHeight, lastScrollProp);
}

void Frame::drawBorderAndTitle(ColorAttr textColor, ColorAttr backColor) {
    canvas.SetTextColor(textColor);
    canvas.SetBackColor(backColor);
    canvas.DrawFrame(x, y, width, height, border);
    if (title.empty()) return;

    std::string shown = title;
    // Colour tags are left out of the count. In width 20 a title of 25 visible characters is cut
    // at 15, and the dots fill the 18 cells between the corners.
    if (RuneCount(UnColorizeText(title)) > width - 2) {
        shown = SliceColorized(title, 0, width - 5) + "...";
    }
    canvas.DrawText(x + 1, y, shown);
}

bool Frame::ProcessEvent(const Event& ev) {
    if (ev.Type == EventActivateChild && ev.Target && scrollable) scrollTo(*ev.Target);
    return false;
}

void Frame::scrollTo(Control& target) {
    auto [cx, cy, cw, ch] = Clipper();
    auto [tx, ty] = target.Pos();
    auto [tw, th] = target.Size();
    if (ControlInRect(target.shared_from_this(), cx, cy, cw, ch)) return;

    // Half the padding is tolerated before scrolling, but the shift covers the whole overshoot.
    // With cy 0, ch 10 and padY 1, whose half is 0, a one-row child at row 12 lowers y by 13 - 10
    // = 3.
    if (ty + th - padY / 2 > cy + ch) {
        y -= (ty + th) - (cy + ch);
    } else if (cy > ty) {
        y += cy - ty;
    }
    if (tx + tw - padX / 2 > cx + cw) {
        x -= (tx + tw) - (cx + cw);
    } else if (cx > tx) {
        x += cx - tx;
    }
    BaseControl::ResizeChildren();
    BaseControl::PlaceChildren();
}

}  // namespace panekit
