/*
 * Turns a value between two limits into a row of filled and empty cells with a title on top.
 * SetValue clamps and stores the number under the exclusive lock, then raises the caller's redraw
 * flag. Draw holds the shared lock for its whole run, derives a percentage, then a cell count, and
 * hands both on to the title code. The private helpers therefore run with mtx already held and
 * must not lock it again.
 */
#include "panekit/controls/progressbar.h"

#include <mutex>
#include <shared_mutex>

#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

namespace {

// The search resumes behind the inserted digits, so replaced text is not scanned again. The
// placeholder must not be empty, or the loop would find a match forever.
void replaceAll(std::string& text, const std::string& placeholder, std::int64_t number) {
    const std::string digits = std::to_string(number);
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + digits.size())) {
        text.replace(at, placeholder.size(), digits);
    }
}

std::string repeat(char32_t glyph, int count) {
    std::u32string cells(count > 0 ? count : 0, glyph);
    return EncodeUtf8(cells);
}

}  // namespace

std::shared_ptr<ProgressBar> CreateProgressBar(const ControlPtr& parent, int width, int height,
                                               int scale) {
    auto bar = std::make_shared<ProgressBar>();
    if (width == AutoSize) width = 10;
    if (height == AutoSize) height = 1;

    // Size, scale and parent must be in place before AddChild, which lays the tree out from them
    // at once and does not set the child's parent itself.
    bar->SetSize(width, height);
    bar->SetConstraints(width, height);
    bar->SetTabStop(false);
    bar->SetScale(scale);
    bar->SetParent(parent);
    bar->SetAlign(AlignCenter);

    if (parent) parent->AddChild(bar);
    return bar;
}

void ProgressBar::SetValue(std::int64_t pos, std::atomic<bool>* redraw) {
    {
        std::unique_lock lock(mtx);
        if (pos < minValue) {
            value = minValue;
        } else if (pos > maxValue) {
            value = maxValue;
        } else {
            value = pos;
        }
    }
    // Raised after the lock is released, and also when the clamped value is unchanged. The relaxed
    // store orders nothing; readers get the value through mtx.
    if (redraw) redraw->store(true, std::memory_order_relaxed);
}

std::int64_t ProgressBar::Value() const {
    std::shared_lock lock(mtx);
    return value;
}

void ProgressBar::SetLimits(std::int64_t min, std::int64_t max) {
    std::unique_lock lock(mtx);
    minValue = min;
    maxValue = max;
    if (value < minValue) value = minValue;
    if (value > maxValue) value = maxValue;
}

std::string ProgressBar::expandTitle(std::int64_t percent, std::int64_t current) const {
    std::string text = title;
    replaceAll(text, "{{percent}}", percent);
    replaceAll(text, "{{value}}", current);
    replaceAll(text, "{{min}}", minValue);
    replaceAll(text, "{{max}}", maxValue);
    return text;
}

void ProgressBar::Draw() {
    std::shared_lock lock(mtx);
    // Reads the field directly because isHidden() would lock mtx a second time on this thread,
    // which std::shared_mutex does not allow.
    if (hidden) return;
    // Also keeps the divisor below above zero.
    if (maxValue <= minValue) return;
    ScopedAttributes savedColors;

    const ColorAttr onText = RealColor(fgActive, style, "ProgressActiveText");
    const ColorAttr onBack = RealColor(bgActive, style, "ProgressActiveBack");
    const ColorAttr offText = RealColor(fg, style, "ProgressText");
    const ColorAttr offBack = RealColor(bg, style, "ProgressBack");
    const ColorAttr titleColor = RealColor(titleFg, style, "ProgressTitle");

    // A theme that gives fewer than two glyphs falls back to the built-in ones.
    std::u32string glyphs = DecodeUtf8(SysObject("ProgressBar"));
    const char32_t filledGlyph = glyphs.size() > 0 ? glyphs[0] : U'|';
    const char32_t emptyGlyph = glyphs.size() > 1 ? glyphs[1] : U' ';

    std::int64_t percent = 0;
    if (value >= maxValue) {
        percent = 100;
    } else if (value > minValue) {
        // Truncated, so 100 appears only once the limit is reached: value 2 of limits 0 to 3 gives
        // 66.
        percent = (value - minValue) * 100 / (maxValue - minValue);
    }

    // Taken from the rounded percentage, so bar and title agree: 66 percent of width 10 fills 6
    // cells.
    const int filled = static_cast<int>(percent * width / 100);
    const std::string filledText = repeat(filledGlyph, filled);
    const std::string emptyText = repeat(emptyGlyph, width - filled);
    for (int row = y; row < y + height; row++) {
        canvas.SetTextColor(onText);
        canvas.SetBackColor(onBack);
        canvas.DrawRawText(x, row, filledText);
        canvas.SetTextColor(offText);
        canvas.SetBackColor(offBack);
        canvas.DrawRawText(x + filled, row, emptyText);
    }

    if (!title.empty()) drawTitle(expandTitle(percent, value), filled, titleColor, onBack, offBack);
}

// The part of the title over the filled cells takes the filled back colour, the rest the
// empty one.
void ProgressBar::drawTitle(const std::string& text, int filled, ColorAttr titleColor,
                            ColorAttr onBack, ColorAttr offBack) {
    auto [shift, shown] = AlignText(text, width, align);
    std::u32string cells = DecodeUtf8(shown);
    const int k = static_cast<int>(cells.size());

    int onFilled = 0;  // code points drawn over the filled part
    // Splits by code points, so no UTF-8 sequence is cut. With shift 3, four code points and 6
    // filled cells, three take the filled back colour and one the empty.
    if (filled == 0 || filled <= shift) {
        onFilled = 0;
    } else if (filled == width || filled > shift + k) {
        onFilled = k;
    } else {
        onFilled = filled - shift;
    }

    canvas.SetTextColor(titleColor);
    if (onFilled > 0) {
        canvas.SetBackColor(onBack);
        canvas.DrawRawText(x + shift, y, EncodeUtf8(cells.substr(0, onFilled)));
    }
    if (onFilled < k) {
        canvas.SetBackColor(offBack);
        canvas.DrawRawText(x + shift + onFilled, y, EncodeUtf8(cells.substr(onFilled)));
    }
}

}  // namespace panekit
