// CheckBox: a box with a caption that Space or a mouse click moves between unchecked and
// checked (and, when allowed, a third, unknown state). The box fills columns 0 to 2,
// column 3 stays blank and the caption starts at column 4. Always one row high.
//
// The state is guarded by the control's lock; the change callback runs on a task of its
// own, so a caller cannot assume it has run when SetState returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "panekit/core/base_control.h"

namespace panekit {

inline constexpr std::int64_t CheckUnchecked = 0;
inline constexpr std::int64_t CheckChecked = 1;
inline constexpr std::int64_t CheckUnknown = 2;

class CheckBox : public BaseControl {
  public:
    // Use CreateCheckBox.
    CheckBox() = default;

    void Draw() override;
    bool ProcessEvent(const Event& ev) override;
    // Ignored when width (unless KeepValue) is above 1000 or below the minimum width, or
    // height (unless KeepValue) above 200 or below the minimum height. The height is
    // always 1.
    void SetSize(int width, int height) override;

    // Stores val (clamped to 0..1, or 0..2 with the third state) and starts the change
    // callback on a task of its own. Setting the current value does nothing.
    void SetState(std::int64_t val);
    std::int64_t State();

    // Whether the unknown state may be set.
    void SetAllow3State(bool allow);
    bool Allow3State();

    // Called with the new state after every change.
    void OnChange(std::function<void(std::int64_t)> fn);

  private:
    std::int64_t nextState();

    std::int64_t state = CheckUnchecked;         // guarded by mtx
    bool allow3state = false;                    // guarded by mtx
    std::function<void(std::int64_t)> onChange;  // guarded by mtx
};

using CheckBoxPtr = std::shared_ptr<CheckBox>;

// An unchecked box with the caption title, width columns wide (AutoSize: the caption's
// length + 4), added to a non-null parent. A negative scale keeps the default 0.
CheckBoxPtr CreateCheckBox(const ControlPtr& parent, int width, const std::string& title,
                           int scale);

}  // namespace panekit
