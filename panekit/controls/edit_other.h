// The edit field's line model: its text in code points, the insertion point and the
// scroll position, with the cursor and editing steps and the row the field shows. Pure
// functions of their arguments: no drawing, no events, no callbacks. EditField (edit.h)
// runs them and stores the results.
//
// For a text of n code points in a field w cells wide: with offset 0 the text is shown
// from its start; otherwise the first cell holds the left marker and the text is shown
// from index offset. A right marker in the last cell says that more text follows.
#pragma once

#include <cstdint>
#include <string>

namespace panekit {

struct EditLine {
    std::u32string text;
    std::int64_t cursorPos = 0;  // 0 .. text length
    std::int64_t offset = 0;     // index of the first character shown after the left marker

    // Cursor steps.
    void home();
    void end(std::int64_t width);
    void charLeft();
    void charRight(std::int64_t width);

    // Editing steps. Each returns true when the text changed. Read-only fields never
    // call them. maxWidth 0 means no limit.
    bool insertRune(char32_t ch, std::int64_t width, std::int64_t maxWidth);
    bool backspace(std::int64_t width);
    bool del(std::int64_t width);

    std::int64_t length() const { return static_cast<std::int64_t>(text.size()); }
};

struct EditGlyphs {
    char32_t left = U'<';
    char32_t right = U'>';
    char32_t star = U'*';
};

// Reads the glyphs from the theme object "Edit" text: 0 left marker, 1 right marker,
// 3 star. Missing characters keep the defaults above.
EditGlyphs ParseEditGlyphs(const std::u32string& object);

struct ShownRow {
    std::u32string text;        // what the row shows from its first cell
    std::int64_t cursorColumn;  // column of the terminal cursor, relative to the field
};

// The row a field of the given width shows, with every character replaced by the star
// glyph when stars is set.
ShownRow ShownText(const EditLine& line, std::int64_t width, const EditGlyphs& glyphs, bool stars);

// A text as it may enter a one-line field from outside (the clipboard): control
// characters, line breaks among them, are dropped.
std::u32string OneLineText(const std::u32string& text);

}  // namespace panekit
