#include "panekit/controls/edit.h"

#include "panekit/core/clipboard.h"
#include "panekit/draw/canvas.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

EditFieldPtr CreateEditField(const ControlPtr& parent, int width, const std::string& text,
                             int scale) {
    auto field = std::make_shared<EditField>();
    field->SetTitle(text);
    field->SetEnabled(true);
    const int length = RuneCount(text);
    // The extra column leaves room for the cursor after the last character: "abc" gives a width of
    // 4.
    if (width == AutoSize) width = length + 1;
    field->SetSize(width, 1);
    field->cursorPos = length;
    field->offset = 0;
    if (parent) field->SetParent(parent);
    field->readonly = false;
    if (scale >= 0) field->SetScale(scale);
    field->SetConstraints(width, 1);
    // SetTitle already placed the cursor, but before the width was set; the scroll offset has to
    // be worked out again from the final width.
    field->end();
    if (parent) parent->AddChild(field);
    return field;
}

void EditField::SetSize(int w, int h) {
    if (w != KeepValue && (w > 1000 || w < minW)) return;
    if (h != KeepValue && (h > 200 || h < minH)) return;
    if (w != KeepValue) width = w;
    height = 1;
}

void EditField::SetTitle(const std::string& text) {
    setTitleInternal(text);
    offset = 0;
    end();
}

void EditField::setTitleInternal(const std::string& text) {
    if (text != title) {
        title = text;
        if (onChange) {
            Event ev;
            ev.Msg = text;
            onChange(ev);
        }
    }
    if (text.empty()) cursorPos = 0;
}

void EditField::Clear() {
    // Comes first so that onChange already sees the cursor and offset at 0.
    home();
    setTitleInternal("");
}

void EditField::OnChange(std::function<void(const Event&)> fn) { onChange = std::move(fn); }

void EditField::OnKeyPress(std::function<bool(KeyCode, std::int32_t)> fn) {
    onKeyPress = std::move(fn);
}

void EditField::SetReadOnly(bool readOnly) { readonly = readOnly; }
bool EditField::ReadOnly() const { return readonly; }
void EditField::SetMaxWidth(std::int64_t limit) { maxWidth = limit < 0 ? 0 : limit; }
std::int64_t EditField::MaxWidth() const { return maxWidth; }
void EditField::SetPasswordMode(bool stars) { showStars = stars; }
bool EditField::PasswordMode() const { return showStars; }
std::int64_t EditField::CursorPos() const { return cursorPos; }
std::int64_t EditField::Offset() const { return offset; }

// Decoding makes one element one code point, so cursorPos and offset index characters rather than
// bytes.
EditLine EditField::currentLine() const { return {DecodeUtf8(title), cursorPos, offset}; }

void EditField::applyLine(const EditLine& line, bool textChanged, CursorMove move) {
    if (textChanged) {
        if (move == CursorMove::BeforeChange) cursorPos = line.cursorPos;
        const std::string text = EncodeUtf8(line.text);
        setTitleInternal(text);
        // A callback that put another text in has placed the cursor for it; the step's own
        // move would point into a text it was not computed for.
        if (title != text) return;
    }
    cursorPos = line.cursorPos;
    offset = line.offset;
}

void EditField::home() {
    cursorPos = 0;
    offset = 0;
}

void EditField::end() {
    EditLine line = currentLine();
    line.end(width);
    applyLine(line, false, CursorMove::AfterChange);
}

void EditField::charLeft() {
    EditLine line = currentLine();
    line.charLeft();
    applyLine(line, false, CursorMove::AfterChange);
}

void EditField::charRight() {
    EditLine line = currentLine();
    line.charRight(width);
    applyLine(line, false, CursorMove::AfterChange);
}

void EditField::insertRune(char32_t ch) {
    if (readonly) return;
    EditLine line = currentLine();
    const bool changed = line.insertRune(ch, width, maxWidth);
    applyLine(line, changed, CursorMove::AfterChange);
}

void EditField::backspace() {
    if (readonly) return;
    EditLine line = currentLine();
    const bool changed = line.backspace(width);
    applyLine(line, changed, CursorMove::BeforeChange);
}

void EditField::del() {
    if (readonly) return;
    EditLine line = currentLine();
    const bool changed = line.del(width);
    applyLine(line, changed, CursorMove::AfterChange);
}

// Replaces the whole text instead of inserting at the cursor, and leaves the cursor at the end.
void EditField::paste() {
    if (readonly) return;
    auto [text, err] = ReadClipboard();
    if (!err.empty()) text.clear();
    // A copied line usually ends in a line break, and control characters would reach the
    // terminal raw when the row is drawn.
    SetTitle(EncodeUtf8(OneLineText(DecodeUtf8(text))));
    end();
}

void EditField::copy() {
    // Copying would expose the text that the stars hide.
    if (showStars) return;
    WriteClipboard(title);
}

void EditField::Draw() {
    if (isHidden()) return;
    ScopedAttributes savedColors;

    const EditGlyphs glyphs = ParseEditGlyphs(DecodeUtf8(SysObject("Edit")));
    const ShownRow row = ShownText(currentLine(), width, glyphs, showStars);

    const bool active = Active();
    ColorAttr text, back;
    if (!Enabled()) {
        text = RealColor(fg, style, "GrayText");
        back = RealColor(bg, style, "GrayBack");
    } else if (active) {
        text = RealColor(fg, style, "EditActiveText");
        back = RealColor(bg, style, "EditActiveBack");
    } else {
        text = RealColor(fg, style, "EditText");
        back = RealColor(bg, style, "EditBack");
    }
    canvas.SetTextColor(text);
    canvas.SetBackColor(back);
    canvas.FillRect(x, y, width, 1, U' ');
    canvas.DrawRawText(x, y, EncodeUtf8(row.text));
    if (active) canvas.SetCursorPos(x + static_cast<int>(row.cursorColumn), y);
}

bool EditField::ProcessEvent(const Event& ev) {
    // Callbacks may close the window that owns the field; keep it alive until we return.
    auto keepAlive = weak_from_this().lock();

    // X = 0 is taken as a loss of activation and moves the cursor off screen. This must precede
    // the Active() check, since an inactive field returns there.
    if (ev.Type == EventActivate && ev.X == 0) canvas.SetCursorPos(-1, -1);
    if (!Active() || !Enabled()) return false;
    if (ev.Type != EventKey || ev.Key == KeyTab) return false;
    // A true result swallows the key, so this handler can veto input before it changes the text.
    if (onKeyPress && onKeyPress(ev.Key, ev.Ch)) return true;
    return processKey(ev);
}

bool EditField::processKey(const Event& ev) {
    switch (ev.Key) {
        case KeyEnter:
            return false;
        case KeySpace:
            insertRune(U' ');
            return true;
        case KeyBackspace:
        case KeyBackspace2:
            backspace();
            return true;
        case KeyDelete:
            del();
            return true;
        case KeyArrowLeft:
            charLeft();
            return true;
        case KeyArrowRight:
            charRight();
            return true;
        case KeyHome:
            home();
            return true;
        case KeyEnd:
            end();
            return true;
        case KeyCtrlR:
            if (!readonly) Clear();
            return true;
        case KeyCtrlV:
            paste();
            return true;
        case KeyCtrlC:
            copy();
            return true;
        default:
            // Printable characters arrive here with Key 0; a zero Ch means a key with no binding,
            // which is reported as unhandled.
            if (ev.Ch == 0) return false;
            insertRune(static_cast<char32_t>(ev.Ch));
            return true;
    }
}

}  // namespace panekit
