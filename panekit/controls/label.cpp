/*
 * Draws a text in one of two ways after clearing the label's rectangle. The multiline path walks
 * the text element by element and places each character itself, while the one-line path has the
 * text aligned and cut first and then draws it in one call. Both follow direction, which decides
 * whether the text runs across or down.
 */
#include "panekit/controls/label.h"

#include "panekit/draw/colorparse.h"
#include "panekit/draw/textutil.h"
#include "panekit/draw/theme.h"

namespace panekit {

std::shared_ptr<Label> CreateLabel(const ControlPtr& parent, int w, int h, const std::string& title,
                                   int scale) {
    auto label = std::make_shared<Label>();
    if (w == AutoSize) w = RuneCount(title);
    if (h == AutoSize) h = 1;

    label->SetParent(parent);
    label->SetTitle(title);
    label->SetSize(w, h);
    label->SetConstraints(w, h);
    label->SetScale(scale);
    label->SetTabStop(false);
    label->SetTextDisplay(AlignLeft);

    if (parent) parent->AddChild(label);
    return label;
}

void Label::Draw() {
    if (isHidden()) return;
    ScopedAttributes savedColors;

    ColorAttr textColor = RealColor(fg, style, "Text");
    ColorAttr backColor = RealColor(bg, style, "Back");
    if (!BaseControl::Enabled()) textColor = RealColor(fg, style, "GrayText");

    canvas.SetTextColor(textColor);
    canvas.SetBackColor(backColor);
    // The whole rectangle is cleared before the test for an empty title, so a label whose text was
    // removed still paints over the old one.
    canvas.FillRect(x, y, width, height, U' ');
    if (title.empty()) return;

    if (multiline) {
        drawMultiline(textColor, backColor);
    } else {
        drawOneLine();
    }
}

// Wraps at the label's edge and honours line feeds. Cells are written without the clip
// test, bounded by the label's own rectangle.
void Label::drawMultiline(ColorAttr textColor, ColorAttr backColor) {
    ColorParser parser(title, textColor, backColor);
    int px = x;
    int py = y;
    for (;;) {
        // Tested before each element is taken, since the steps below may leave the pen past the
        // last row or column; the rest of the text is then dropped.
        if (px >= x + width || py >= y + height) return;
        TextElement elem = parser.NextElement();
        switch (elem.Type) {
            case ElemEndOfText:
                return;
            case ElemLineBreak:
                px = x;
                py++;
                break;
            case ElemPrintable:
                // Each element carries its own colours, so they are set again for every character.
                canvas.SetTextColor(elem.Fg);
                canvas.SetBackColor(elem.Bg);
                canvas.putCharUnsafe(px, py, elem.Ch);
                // Across, a label at x 10 with width 5 wraps after column 14 to column 10 of the
                // next row. Down, the text fills a column to its last row and goes on at the top
                // of the next column.
                if (direction == Horizontal) {
                    if (px + 1 == x + width) {
                        px = x;
                        py++;
                    } else {
                        px++;
                    }
                } else if (py + 1 == y + height) {
                    px++;
                    py = y;
                } else {
                    py++;
                }
                break;
            default:  // a colour tag: the parser carries the colour on
                break;
        }
    }
}

void Label::drawOneLine() {
    const int room = direction == Horizontal ? width : height;
    auto [shift, text] = AlignColorizedText(title, room, align);
    // A changed text means that it did not fit. It is then aligned again from the full title, so
    // that textDisplay and not align decides which part stays; with both equal the second pass
    // would give the same result.
    if (text != title && textDisplay != align) {
        std::tie(shift, text) = AlignColorizedText(title, room, textDisplay);
    }
    if (direction == Horizontal) {
        canvas.DrawText(x + shift, y, text);
    } else {
        canvas.DrawTextVertical(x, y + shift, text);
    }
}

}  // namespace panekit
