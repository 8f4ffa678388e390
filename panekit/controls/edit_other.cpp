/*
 * Moves the cursor through a one-line text, edits it and works out the row to show. Each step
 * works on text, cursorPos and offset together, and ShownText turns the three into markers,
 * characters and a cursor column. The steps and ShownText must agree on how many cells the markers
 * take.
 */
#include "panekit/controls/edit_other.h"

#include <algorithm>

namespace panekit {

void EditLine::home() {
    cursorPos = 0;
    offset = 0;
}

void EditLine::end(std::int64_t width) {
    const std::int64_t n = length();
    cursorPos = n;
    // The left marker and a free last cell for the cursor leave width - 2 characters. With 15
    // characters in 10 cells offset becomes 7: characters 7 to 14 fill columns 1 to 8 and the
    // cursor stands in column 9.
    if (n >= width) offset = n - width + 2;
}

void EditLine::charLeft() {
    if (cursorPos == 0 || text.empty()) return;
    if (cursorPos == offset) --offset;
    --cursorPos;
}

void EditLine::charRight(std::int64_t width) {
    const std::int64_t n = length();
    if (cursorPos == n || text.empty()) return;
    ++cursorPos;
    // Between two markers width - 2 characters fit. In 10 cells with offset 3 these are 3 to 10,
    // so stepping to 11 scrolls to offset 4.
    if (cursorPos != n && cursorPos >= offset + width - 2) ++offset;
}

bool EditLine::insertRune(char32_t ch, std::int64_t width, std::int64_t maxWidth) {
    const std::int64_t n = length();
    if (maxWidth > 0 && n >= maxWidth) return false;
    const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(cursorPos, 0, n));
    text.insert(at, 1, ch);
    ++cursorPos;
    // The first scroll jumps to 2 because the left marker takes a cell too: typing a tenth
    // character at the end in 10 cells gives column 10 + 1 - 2 = 9, the last one.
    if (cursorPos >= width) offset = offset == 0 ? 2 : offset + 1;
    return true;
}

bool EditLine::backspace(std::int64_t width) {
    const std::int64_t n = length();
    if (text.empty() || cursorPos == 0) return false;
    if (cursorPos >= n) {
        cursorPos = n - 1;
        text.pop_back();
    } else if (cursorPos == 1) {
        cursorPos = 0;
        text.erase(0, 1);
        offset = 0;
    } else {
        --cursorPos;
        text.erase(static_cast<std::size_t>(cursorPos), 1);
    }
    // n still counts the removed character. Backspace at the end of 20 characters in 10 cells with
    // offset 12 leaves 19, and min(12, 19, 11) gives 11, which keeps the cursor in column 9.
    if (n - 1 < width) {
        offset = 0;
    } else if (offset > 0) {
        // Keep the cursor inside the field and the text up to its end in view; without
        // this, holding Backspace on a long scrolled text moves the cursor left of the
        // field while the text scrolls out of sight.
        offset = std::min({offset, cursorPos, length() - width + 2});
    }
    return true;
}

bool EditLine::del(std::int64_t width) {
    const std::int64_t n = length();
    if (text.empty() || cursorPos >= n) return false;
    text.erase(static_cast<std::size_t>(std::max<std::int64_t>(cursorPos, 0)), 1);
    if (n - 1 < width) offset = 0;
    return true;
}

EditGlyphs ParseEditGlyphs(const std::u32string& object) {
    EditGlyphs glyphs;
    if (object.size() > 0) glyphs.left = object[0];
    if (object.size() > 1) glyphs.right = object[1];
    if (object.size() > 3) glyphs.star = object[3];
    return glyphs;
}

ShownRow ShownText(const EditLine& line, std::int64_t width, const EditGlyphs& glyphs, bool stars) {
    const std::int64_t n = line.length();
    // The part of the text from index `from`, at most `count` characters.
    auto part = [&](std::int64_t from, std::int64_t count) {
        // substr throws on a start beyond the end, so both values are clamped first.
        from = std::clamp<std::int64_t>(from, 0, n);
        count = std::clamp<std::int64_t>(count, 0, n - from);
        std::u32string out =
            line.text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
        if (stars) std::fill(out.begin(), out.end(), glyphs.star);
        return out;
    };

    ShownRow row{{}, line.cursorPos};
    if (line.offset == 0) {
        if (n < width) {
            row.text = part(0, n);
        } else {
            // A text of exactly width characters is cut already: 10 characters in 10 cells show 9
            // and the right marker.
            row.text = part(0, width - 1);
            row.text += glyphs.right;
        }
        return row;
    }
    row.cursorColumn = line.cursorPos + 1 - line.offset;
    row.text = glyphs.left;
    if (n - line.offset >= width - 1) {
        row.text += part(line.offset, width - 2);
        row.text += glyphs.right;
    } else {
        row.text += part(line.offset, n - line.offset);
    }
    return row;
}

std::u32string OneLineText(const std::u32string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t ch : text) {
        const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
        if (!control) out += ch;
    }
    return out;
}

}  // namespace panekit
