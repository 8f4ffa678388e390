// A container that groups child controls for layout and may draw a border with a title
// around them. A scrollable frame moves its content so that the focused child stays in
// view and draws a scroll bar beside it.
#pragma once

#include <memory>

#include "panekit/core/base_control.h"

namespace panekit {

class Frame : public BaseControl {
  public:
    void Draw() override;
    // Scrolls on EventActivateChild when scrollable; always answers false.
    bool ProcessEvent(const Event& ev) override;

    BorderStyle Border() const { return border; }
    bool Scrollable() const { return scrollable; }
    void SetScrollable(bool on) { scrollable = on; }

  private:
    friend std::shared_ptr<Frame> CreateFrame(const ControlPtr& parent, int width, int height,
                                              BorderStyle bs, int scale);

    void drawScrollBar(int cx, int cy, int ch);
    void drawBorderAndTitle(ColorAttr textColor, ColorAttr backColor);
    // Moves the frame so that the target control lies inside the clip area.
    void scrollTo(Control& target);

    BorderStyle border = BorderNone;
    bool scrollable = false;
    int lastScrollProp = 0;
};

// width and height AutoSize become 5 and 3, BorderAuto becomes BorderNone. The frame is
// no tab stop; with a border its paddings are 1, else 0. A non-null parent gets it as
// its last child.
std::shared_ptr<Frame> CreateFrame(const ControlPtr& parent, int width, int height, BorderStyle bs,
                                   int scale);

}  // namespace panekit
