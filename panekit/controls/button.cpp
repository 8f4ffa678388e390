/*
 * Implements a push button whose press is one atomic flag. Events enter through ProcessEvent,
 * which splits them between a key path and a mouse path; both set the flag and may run the click
 * callback, and Draw turns the flag into a shifted face. The mouse path holds the composer's input
 * grab from press to release, while the Enter path leaves the clearing of the flag to a
 * short-lived thread that posts redraw events.
 */
#include "panekit/controls/button.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "panekit/core/composer.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/draw/canvas.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

namespace {

constexpr int minButtonWidth = 6;
constexpr int minButtonHeight = 4;
constexpr auto pressDuration = std::chrono::milliseconds(100);

struct ShadowGlyphs {
    char32_t bottom = U'\u2580';
    char32_t right = U'\u2588';
};

ShadowGlyphs readShadowGlyphs() {
    const std::u32string object = DecodeUtf8(SysObject("Button"));
    if (object.size() < 2) return {};
    return {object[0], object[1]};
}

}  // namespace

// AutoSize is replaced before the minimums apply: the title "OK" gives 2 + 3 = 5 columns, raised
// to 6, while "Cancel" gives 9. The final size also goes to SetConstraints. The button joins its
// parent's children only after its size and scale are set.
ButtonPtr CreateButton(const ControlPtr &parent, int width, int height, const std::string &title,
                       int scale) {
    auto button = std::make_shared<Button>();
    if (parent) button->SetParent(parent);
    button->SetAlign(AlignCenter);
    if (height == AutoSize) height = minButtonHeight;
    if (width == AutoSize) width = RuneCount(title) + 3;
    if (height < minButtonHeight) height = minButtonHeight;
    if (width < minButtonWidth) width = minButtonWidth;
    button->SetTitle(title);
    button->SetSize(width, height);
    button->SetConstraints(width, height);
    if (scale >= 0) button->SetScale(scale);
    if (parent) parent->AddChild(button);
    return button;
}

Button::Button() { align = AlignCenter; }

void Button::OnClick(std::function<void(const Event &)> fn) { onClick = std::move(fn); }

void Button::SetShadowType(ButtonShadow type) { shadowType = type; }
ButtonShadow Button::ShadowType() const { return shadowType; }
void Button::SetShadowColor(ColorAttr clr) { shadowColor = clr; }
ColorAttr Button::ShadowColor() const { return shadowColor; }

bool Button::isPressed() const { return pressed.load() != 0; }
void Button::setPressed(bool down) { pressed.store(down ? 1 : 0); }

void Button::Draw() {
    std::shared_lock lock(mtx);
    if (hidden) return;
    ScopedAttributes savedColors;

    ColorAttr text, back;
    if (disabled) {
        text = RealColor(fg, style, "ButtonDisabledText");
        back = RealColor(bg, style, "ButtonDisabledBack");
    } else if (!Active()) {
        text = RealColor(fg, style, "ButtonText");
        back = RealColor(bg, style, "ButtonBack");
    } else {
        text = RealColor(fgActive, style, "ButtonActiveText");
        back = RealColor(bgActive, style, "ButtonActiveBack");
    }
    const ColorAttr shadow = RealColor(shadowColor, style, "ButtonShadowBack");

    canvas.SetTextColor(text);
    const auto [shift, shown] = AlignColorizedText(title, width - 1, align);
    // Centres the caption line on the face, leaving out the shadow row: height 4 gives (4 - 1) / 2
    // = 1, the middle of rows 0 to 2.
    const int dy = (height - 1) / 2;

    if (isPressed()) {
        canvas.SetBackColor(back);
        canvas.FillRect(x + 1, y + 1, width - 1, height - 1, U' ');
        canvas.DrawText(x + 1 + shift, y + dy + 1, title);
        return;
    }

    if (shadowType == ShadowHalf) {
        const ShadowGlyphs glyphs = readShadowGlyphs();
        canvas.SetTextColor(shadow);
        canvas.FillRect(x + 1, y + height - 1, width - 1, 1, glyphs.bottom);
        canvas.FillRect(x + width - 1, y + 1, 1, height - 2, glyphs.right);
    } else if (shadowType == ShadowFull) {
        canvas.SetBackColor(shadow);
        canvas.FillRect(x + 1, y + height - 1, width - 1, 1, U' ');
        canvas.FillRect(x + width - 1, y + 1, 1, height - 1, U' ');
    }
    // The half shadow changed the text colour, so it has to be set again before the caption is
    // drawn.
    canvas.SetTextColor(text);
    canvas.SetBackColor(back);
    canvas.FillRect(x, y, width - 1, height - 1, U' ');
    canvas.DrawText(x + shift, y + dy, shown);
}

bool Button::ProcessEvent(const Event &ev) {
    if (!Enabled()) return false;
    // A click may close the window that owns the button; keep it alive until we
    // return.
    auto keepAlive = weak_from_this().lock();
    if (ev.Type == EventKey) return processKey(ev);
    if (ev.Type == EventMouse) return processMouse(ev);
    return false;
}

bool Button::processKey(const Event &ev) {
    // While the button is pressed a further Enter is not consumed, so a repeated key cannot start
    // a second animation or click.
    if (ev.Key == KeyEnter && !isPressed()) {
        setPressed(true);
        startPressAnimation();
        if (onClick) onClick(ev);
        return true;
    }
    if (ev.Key == KeyEsc && isPressed()) {
        setPressed(false);
        releaseInput();
        return true;
    }
    return false;
}

bool Button::processMouse(const Event &ev) {
    if (ev.Key == MouseLeft) {
        setPressed(true);
        grabInput();
        return true;
    }
    // The grab counts as well as the pressed flag: an Enter animation that ends
    // while the mouse is held clears the flag, and the grab must still be given
    // back on release.
    if (ev.Key == MouseRelease && (isPressed() || holdingInput)) {
        // The grab is given back before the callback, so the callback runs without this button
        // still holding the input.
        releaseInput();
        // The hit area is half open and includes the shadow: x = 10 with width 6 accepts columns
        // 10 to 15. A release elsewhere ends the press without a click.
        const bool inside = ev.X >= x && ev.X < x + width && ev.Y >= y && ev.Y < y + height;
        if (inside && onClick) onClick(ev);
        setPressed(false);
        return true;
    }
    return false;
}

void Button::startPressAnimation() {
    // The thread holds only a weak pointer, so it does not prolong the button's life while it
    // sleeps; if the button is gone after the 100 ms, the flag is left alone and just the redraw
    // is posted.
    std::weak_ptr<Control> self = weak_from_this();
    std::thread([self] {
        const Event redraw = BareEvent(EventRedraw);
        PutEvent(redraw);
        std::this_thread::sleep_for(pressDuration);
        if (auto control = self.lock()) static_cast<Button &>(*control).setPressed(false);
        PutEvent(redraw);
    }).detach();
}

void Button::grabInput() {
    holdingInput = true;
    WindowManager().GrabEvents(weak_from_this().lock());
}

void Button::releaseInput() {
    holdingInput = false;
    WindowManager().ReleaseEvents();
}

}  // namespace panekit
