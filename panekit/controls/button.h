// Button: a push button with a caption. Enter or a left mouse click presses it and calls
// its click callback. The face is (width - 1) x (height - 1) cells; the last column and
// row belong to the shadow. A pressed button is drawn one cell right and one row down.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "panekit/core/base_control.h"

namespace panekit {

class Button : public BaseControl {
  public:
    // Use CreateButton.
    Button();

    void Draw() override;
    bool ProcessEvent(const Event& ev) override;

    // Called when the button is clicked, on the main loop's task. Replaces an earlier one.
    void OnClick(std::function<void(const Event&)> fn);

    void SetShadowType(ButtonShadow type);
    ButtonShadow ShadowType() const;
    // 0 = the theme's "ButtonShadowBack".
    void SetShadowColor(ColorAttr clr);
    ColorAttr ShadowColor() const;

    // Whether the button is shown pressed.
    bool isPressed() const;

  private:
    void setPressed(bool pressed);
    bool processKey(const Event& ev);
    bool processMouse(const Event& ev);
    // Shows the press for a moment on a task of its own.
    void startPressAnimation();
    void grabInput();
    void releaseInput();

    ColorAttr shadowColor = 0;
    // Cleared by the press-animation task while the main loop draws, hence atomic.
    std::atomic<int> pressed{0};
    ButtonShadow shadowType = ShadowNone;
    std::function<void(const Event&)> onClick;
    // The composer's input grab is ours (main loop's task only).
    bool holdingInput = false;
};

using ButtonPtr = std::shared_ptr<Button>;

// A button with the caption title, at least 6 columns by 4 rows. AutoSize: 4 rows, and
// the caption's length + 3 columns. Added to a non-null parent. A negative scale keeps
// the default 0.
ButtonPtr CreateButton(const ControlPtr& parent, int width, int height, const std::string& title,
                       int scale);

}  // namespace panekit
