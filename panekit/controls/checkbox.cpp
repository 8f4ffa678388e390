/*
 * Draws a one-row check box and moves its state in response to Space or a click. ProcessEvent asks
 * nextState for the successor under a shared lock, then passes it to SetState, which takes the
 * lock exclusively, clamps the value, stores it and starts the change callback on a detached
 * thread. Draw reads the same state to pick the mark, under one shared lock.
 */
#include "panekit/controls/checkbox.h"

#include <mutex>
#include <thread>

#include "panekit/draw/canvas.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

namespace {

// Opening bracket, closing bracket, then the marks of the unchecked, checked and unknown
// states. A theme that gives fewer glyphs keeps these for the missing ones.
constexpr char32_t defaultGlyphs[] = U"[] X?";
constexpr std::size_t glyphCount = 5;

std::u32string readBoxGlyphs() {
    std::u32string glyphs = DecodeUtf8(SysObject("CheckBox"));
    // Only the missing tail is appended: a theme giving "()" has size 2, so " X?" is added and the
    // result is "() X?".
    if (glyphs.size() < glyphCount) glyphs += std::u32string(defaultGlyphs + glyphs.size());
    return glyphs;
}

}  // namespace

CheckBoxPtr CreateCheckBox(const ControlPtr& parent, int width, const std::string& title,
                           int scale) {
    auto box = std::make_shared<CheckBox>();
    if (parent) box->SetParent(parent);
    if (width == AutoSize) width = RuneCount(title) + 4;
    box->SetSize(width, 1);
    box->SetConstraints(width, 1);
    box->SetTitle(title);
    box->SetTabStop(true);
    if (scale >= 0) box->SetScale(scale);
    if (parent) parent->AddChild(box);
    return box;
}

void CheckBox::SetSize(int w, int h) {
    if (w != KeepValue && (w > 1000 || w < minW)) return;
    if (h != KeepValue && (h > 200 || h < minH)) return;
    if (w != KeepValue) width = w;
    height = 1;
}

void CheckBox::SetState(std::int64_t val) {
    std::unique_lock lock(mtx);
    if (val == state) return;
    if (val < 0) val = 0;
    if (val > 1 && !allow3state) val = 1;
    if (val > 2) val = 2;
    state = val;
    // The thread gets copies of the callback and the value, since mtx is held here; running the
    // callback in place would deadlock as soon as it called State or SetState.
    if (onChange) std::thread([fn = onChange, val] { fn(val); }).detach();
}

std::int64_t CheckBox::State() {
    std::shared_lock lock(mtx);
    return state;
}

void CheckBox::SetAllow3State(bool allow) {
    std::unique_lock lock(mtx);
    allow3state = allow;
}

bool CheckBox::Allow3State() {
    std::shared_lock lock(mtx);
    return allow3state;
}

void CheckBox::OnChange(std::function<void(std::int64_t)> fn) {
    std::unique_lock lock(mtx);
    onChange = std::move(fn);
}

// Cycles 0, 1, 0, or 0, 1, 2, 0 with the third state. The shared lock ends with the return, which
// SetState relies on, because taking the exclusive lock while still holding it would deadlock.
std::int64_t CheckBox::nextState() {
    std::shared_lock lock(mtx);
    switch (state) {
        case CheckUnchecked:
            return CheckChecked;
        case CheckChecked:
            return allow3state ? CheckUnknown : CheckUnchecked;
        default:
            return CheckUnchecked;
    }
}

void CheckBox::Draw() {
    // One hold of the read lock for the whole drawing; the flags are read directly, as a
    // second shared acquisition could wait behind a writer and never return.
    std::shared_lock lock(mtx);
    if (hidden) return;
    ScopedAttributes savedColors;

    ColorAttr text, back;
    if (disabled) {
        text = RealColor(fg, style, "ControlDisabledText");
        back = RealColor(bg, style, "ControlDisabledBack");
    } else if (Active()) {
        text = RealColor(fg, style, "ControlActiveText");
        back = RealColor(bg, style, "ControlActiveBack");
    } else {
        text = RealColor(fg, style, "ControlText");
        back = RealColor(bg, style, "ControlBack");
    }
    const std::u32string glyphs = readBoxGlyphs();

    canvas.SetTextColor(text);
    canvas.SetBackColor(back);
    canvas.FillRect(x, y, width, height, U' ');
    if (width < 3) return;
    canvas.PutChar(x, y, glyphs[0]);
    canvas.PutChar(x + 2, y, glyphs[1]);
    // The marks follow the two brackets, so state 1 picks glyph 3; the clamp in SetState keeps the
    // index within 2 to 4.
    canvas.PutChar(x + 1, y, glyphs[2 + static_cast<std::size_t>(state)]);
    if (width < 5) return;
    const auto [shift, caption] = AlignColorizedText(title, width - 4, align);
    canvas.DrawText(x + 4 + shift, y, caption);
}

bool CheckBox::ProcessEvent(const Event& ev) {
    // Keys need the box to be active, but a click is taken without that test.
    if (ev.Type == EventKey && !Active()) return false;
    if (!Enabled()) return false;
    const bool toggle = (ev.Type == EventKey && ev.Key == KeySpace) || ev.Type == EventClick;
    if (!toggle) return false;
    SetState(nextState());
    return true;
}

}  // namespace panekit
