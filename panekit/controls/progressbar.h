// A bar of filled and empty cells showing how far a value has come between two limits,
// with an optional title over it whose placeholders "{{percent}}", "{{value}}",
// "{{min}}" and "{{max}}" are replaced by the current numbers.
//
// SetValue may be called from any task: the value is guarded by the control's lock
// (written by SetValue, read by Draw). The limits, the title and the colours are set
// while the window is built and are not guarded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "panekit/core/base_control.h"

namespace panekit {

class ProgressBar : public BaseControl {
  public:
    void Draw() override;

    // Stores pos kept within the limits, then raises *redraw when it is given.
    void SetValue(std::int64_t pos, std::atomic<bool>* redraw);
    std::int64_t Value() const;
    // Stores the limits and brings the value within them.
    void SetLimits(std::int64_t min, std::int64_t max);
    std::pair<std::int64_t, std::int64_t> Limits() const { return {minValue, maxValue}; }
    // Text colour of the title; 0 takes "ProgressTitle" from the theme.
    void SetTitleColor(ColorAttr clr) { titleFg = clr; }
    ColorAttr TitleColor() const { return titleFg; }

  private:
    std::string expandTitle(std::int64_t percent, std::int64_t value) const;
    void drawTitle(const std::string& text, int filled, ColorAttr titleColor, ColorAttr onBack,
                   ColorAttr offBack);

    Direction direction = Horizontal;
    std::int64_t minValue = 0;
    std::int64_t maxValue = 10;
    std::int64_t value = 0;  // guarded by mtx
    ColorAttr emptyFg = 0;
    ColorAttr emptyBg = 0;
    ColorAttr titleFg = 0;
};

// width AutoSize becomes 10, height AutoSize 1. Limits 0 and 10, centred title, no tab
// stop; a negative scale is left unset. A non-null parent gets it as its last child.
std::shared_ptr<ProgressBar> CreateProgressBar(const ControlPtr& parent, int width, int height,
                                               int scale);

}  // namespace panekit
