// A text, possibly with colour tags: on one line with alignment, downwards, or wrapped
// over the label's rectangle. A label never takes the focus.
#pragma once

#include <memory>
#include <string>

#include "panekit/core/base_control.h"

namespace panekit {

class Label : public BaseControl {
  public:
    void Draw() override;

    void SetMultiline(bool on) { multiline = on; }
    bool Multiline() const { return multiline; }
    // Which part of a one-line text that does not fit stays visible: AlignLeft its
    // start, AlignRight its end, AlignCenter its middle.
    void SetTextDisplay(panekit::Align align) { textDisplay = align; }
    panekit::Align TextDisplay() const { return textDisplay; }
    void SetDirection(Direction dir) { direction = dir; }
    Direction TextDirection() const { return direction; }

  private:
    void drawMultiline(ColorAttr textColor, ColorAttr backColor);
    void drawOneLine();

    Direction direction = Horizontal;
    bool multiline = false;
    panekit::Align textDisplay = AlignLeft;
};

// w AutoSize becomes the title's length in code points (tags included), h AutoSize 1.
// A negative scale is left unset. A non-null parent gets it as its last child.
std::shared_ptr<Label> CreateLabel(const ControlPtr& parent, int w, int h, const std::string& title,
                                   int scale);

}  // namespace panekit
