// EditField: the one-line text entry. Shows its text (the control's title) with arrow
// markers when the text is longer than the row, puts the terminal cursor at the insertion
// point while active, and takes typed characters, cursor and deletion keys and three
// clipboard shortcuts (Ctrl+C copy, Ctrl+V paste, Ctrl+R clear).
//
// Lengths, positions and widths count code points, one cell each. The field takes no lock
// of its own: it is driven from the main loop's task, and its callbacks run on the calling
// task before the field's operation returns, so they may change the field.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "panekit/controls/edit_other.h"
#include "panekit/core/base_control.h"

namespace panekit {

class EditField : public BaseControl {
  public:
    // Use CreateEditField.
    EditField() = default;

    void Draw() override;
    bool ProcessEvent(const Event& ev) override;
    // Ignored when width (unless KeepValue) is above 1000 or below the minimum width, or
    // height (unless KeepValue) above 200 or below the minimum height. The height is
    // always 1.
    void SetSize(int width, int height) override;
    // Sets the text and puts the cursor after its last character.
    void SetTitle(const std::string& title) override;

    // Empties the text.
    void Clear();
    // Called after every change of the text with an Event whose Msg is the new text.
    void OnChange(std::function<void(const Event&)> fn);
    // Sees each key (code, character) first; true = the key is used up.
    void OnKeyPress(std::function<bool(KeyCode, std::int32_t)> fn);

    // Editing keys change nothing while read-only; copying still works.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const;
    // Most code points typing may put into the text; 0 = no limit.
    void SetMaxWidth(std::int64_t maxWidth);
    std::int64_t MaxWidth() const;
    // Password mode: every character is shown as the star glyph, copying is refused.
    void SetPasswordMode(bool stars);
    bool PasswordMode() const;

    // Insertion point and scroll position (code-point indexes into the text).
    std::int64_t CursorPos() const;
    std::int64_t Offset() const;

  private:
    friend std::shared_ptr<EditField> CreateEditField(const ControlPtr& parent, int width,
                                                      const std::string& text, int scale);

    // Stores the text and reports a change to onChange; then an empty text moves the
    // cursor to 0.
    void setTitleInternal(const std::string& text);
    EditLine currentLine() const;
    // When the cursor of an editing step moves, as onChange sees it: Backspace moves it
    // before the text changes, typing after.
    enum class CursorMove { BeforeChange, AfterChange };
    // Takes the text of line when changed (onChange runs), then its cursor and scroll
    // position; the scroll position always moves after onChange.
    void applyLine(const EditLine& line, bool textChanged, CursorMove move);

    void home();
    void end();
    void charLeft();
    void charRight();
    void insertRune(char32_t ch);
    void backspace();
    void del();
    void paste();
    void copy();
    bool processKey(const Event& ev);

    std::int64_t cursorPos = 0;
    std::int64_t offset = 0;
    bool readonly = false;
    std::int64_t maxWidth = 0;
    bool showStars = false;
    std::function<void(const Event&)> onChange;
    std::function<bool(KeyCode, std::int32_t)> onKeyPress;
};

using EditFieldPtr = std::shared_ptr<EditField>;

// A field width cells wide (AutoSize: the text's length + 1) showing text, added to a
// non-null parent. A negative scale keeps the default 0.
EditFieldPtr CreateEditField(const ControlPtr& parent, int width, const std::string& text,
                             int scale);

}  // namespace panekit
