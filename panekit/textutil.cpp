/*
 * Measures, cuts, aligns and slices UTF-8 text, with or without colour tags, counting width in
 * code points rather than bytes or screen cells. The plain functions decode the text, count or cut
 * it, and encode it again. The colour-aware ones run the text through a ColorParser, count only
 * its printable elements, and write a new string whose first character is preceded by the tags in
 * force there. Tags are measured away by UnColorizeText, so tagLength has to agree with the parser
 * on what a tag is, or widths and cuts would drift apart. Nothing is kept between calls.
 */
#include "panekit/textutil.h"

#include "base/utf8.h"

namespace panekit {

namespace {

// Decodes one code point at str[pos]; returns it and the bytes it used (1 for an
// invalid sequence, which becomes U+FFFD).
std::pair<char32_t, std::size_t> decodeOne(std::string_view str, std::size_t pos) {
    char32_t ch = 0;
    const std::size_t used = DecodeUtf8At(str, pos, &ch);
    // Using up one byte keeps the callers' loops moving; a step of 0 would never end. A lone 0xE4
    // before "A" gives U+FFFD and then 'A'.
    if (used == 0) return {UTF8_REPLACEMENT, 1};
    return {ch, used};
}

// Both ends belong to the range. A table of these must be in ascending order, because IsHan stops
// at the first range that begins above its character.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// The code points of the Han script.
constexpr CodeRange hanRanges[] = {
    {0x2E80, 0x2E99},   {0x2E9B, 0x2EF3},   {0x2F00, 0x2FD5},   {0x3005, 0x3005},
    {0x3007, 0x3007},   {0x3021, 0x3029},   {0x3038, 0x303B},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xF900, 0xFA6D},   {0xFA70, 0xFAD9},   {0x16FE2, 0x16FE3},
    {0x16FF0, 0x16FF1}, {0x20000, 0x2A6DF}, {0x2A700, 0x2B739}, {0x2B740, 0x2B81D},
    {0x2B820, 0x2CEA1}, {0x2CEB0, 0x2EBE0}, {0x2F800, 0x2FA1D}, {0x30000, 0x3134A},
    {0x31350, 0x323AF},
};

// A colour tag as the parser accepts it, starting at str[pos] == '<': its length in
// bytes, or 0 when no tag starts there.
std::size_t tagLength(std::string_view str, std::size_t pos) {
    // The letter and the colon must both lie inside the text before they are read.
    if (pos + 2 >= str.size()) return 0;
    const char letter = str[pos + 1];
    if (letter != 'f' && letter != 'c' && letter != 't' && letter != 'b') return 0;
    if (str[pos + 2] != ':') return 0;
    // The value between colon and '>' is not checked, so "<t:>" is a tag of 4 bytes and "<f:red>"
    // one of 7. Without a closing '>' the text is no tag and stays visible.
    const auto close = str.find('>', pos + 3);
    if (close == std::string_view::npos) return 0;
    return close - pos + 1;
}

// The prefix brings the opening part, such as "<t:"; only the value and the '>' are added.
std::string colorTag(const char* prefix, ColorAttr color) {
    return std::string(prefix) + ColorToString(color) + ">";
}

}  // namespace

std::u32string DecodeUtf8(std::string_view str) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room for any text.
    out.reserve(str.size());
    for (std::size_t pos = 0; pos < str.size();) {
        const auto [ch, used] = decodeOne(str, pos);
        out.push_back(ch);
        pos += used;
    }
    return out;
}

std::string EncodeUtf8(char32_t ch) {
    std::string out;
    AppendUtf8(out, ch);
    return out;
}

std::string EncodeUtf8(std::u32string_view str) {
    std::string out;
    // This is only the least room needed: characters beyond ASCII take two to four bytes and make
    // the string grow.
    out.reserve(str.size());
    for (char32_t ch : str) out += EncodeUtf8(ch);
    return out;
}

int RuneCount(std::string_view str) {
    int count = 0;
    // Each invalid byte counts as one, so the result equals the length of DecodeUtf8(str).
    for (std::size_t pos = 0; pos < str.size(); ++count) pos += decodeOne(str, pos).second;
    return count;
}

bool IsHan(char32_t ch) {
    for (const auto& range : hanRanges) {
        // The ranges ascend, so a character below this one lies in a gap: 0x2E9A passes the first
        // range and is refused at the second, which starts at 0x2E9B.
        if (ch < range.first) return false;
        if (ch <= range.last) return true;
    }
    return false;
}

std::string UnColorizeText(const std::string& str) {
    std::string out;
    out.reserve(str.size());
    for (std::size_t pos = 0; pos < str.size();) {
        // A '<' that starts no complete tag is ordinary text, so "a<b" comes back unchanged.
        // Comparing single bytes works because '<' cannot occur inside a multi-byte UTF-8
        // sequence.
        const std::size_t tag = str[pos] == '<' ? tagLength(str, pos) : 0;
        if (tag > 0) {
            pos += tag;
        } else {
            out += str[pos++];
        }
    }
    return out;
}

std::string CutText(const std::string& str, int maxWidth) {
    // A negative width means no limit.
    if (maxWidth < 0) return str;
    const std::u32string points = DecodeUtf8(str);
    if (points.size() <= static_cast<std::size_t>(maxWidth)) return str;
    // Cutting between code points never splits a sequence: "héllo" cut to 2 gives "hé", three
    // bytes. Invalid bytes in the kept part come out as U+FFFD, while a text that fits is returned
    // byte for byte.
    return EncodeUtf8(std::u32string_view(points).substr(0, maxWidth));
}

// Returns how far to shift the text and the text itself. "abc" in a width of 10 is shifted by 7
// when right-aligned and by 3 when centred. Text that is too long loses its end, whatever the
// alignment.
std::pair<int, std::string> AlignText(const std::string& str, int width, Align align) {
    const int length = RuneCount(str);
    if (length < width) {
        switch (align) {
            case AlignRight:
                return {width - length, str};
            case AlignCenter:
                return {(width - length) / 2, str};
            default:
                return {0, str};
        }
    }
    return {0, CutText(str, width)};
}

std::pair<int, std::string> AlignColorizedText(const std::string& str, int width, Align align) {
    const std::string raw = UnColorizeText(str);
    const int length = RuneCount(raw);
    // The offset is worked out on the text without tags, which fits and so is not cut; the tagged
    // text is what goes back.
    if (width >= length) return {AlignText(raw, width, align).first, str};

    // Characters to drop from the front. "abcdef" in a width of 4 drops 2 when right-aligned,
    // leaving "cdef", and 1 when centred, leaving "bcde"; otherwise only the end is lost.
    int skip = 0;
    if (align == AlignRight) {
        skip = length - width;
    } else if (align == AlignCenter) {
        skip = (length - width) / 2;
    }

    // The starting black reaches the output only if a tag of that kind has been seen, which is
    // what the two flags are for.
    ColorParser parser = NewColorParser(str, ColorBlack, ColorBlack);
    std::string out;
    bool textChanged = false;
    bool backChanged = false;
    for (int curr = 0; curr < skip + width;) {
        const TextElement elem = parser.NextElement();
        if (elem.Type == ElemEndOfText) break;
        switch (elem.Type) {
            case ElemTextColor:
                // Up to the first kept character a tag is only noted, since that character writes
                // the colours itself; writing here too would double the tag.
                if (curr > skip) out += colorTag("<t:", elem.Fg);
                textChanged = true;
                break;
            case ElemBackColor:
                if (curr > skip) out += colorTag("<b:", elem.Bg);
                backChanged = true;
                break;
            case ElemPrintable:
                // The element carries the colours in force, so several skipped tags shrink to at
                // most one for text and one for background.
                if (curr == skip) {
                    if (textChanged) out += colorTag("<t:", elem.Fg);
                    if (backChanged) out += colorTag("<b:", elem.Bg);
                }
                if (curr >= skip) out += EncodeUtf8(elem.Ch);
                ++curr;
                break;
            default:  // line breaks are neither counted nor written
                break;
        }
    }
    return {0, out};
}

// Takes the printable characters from start up to but not including end, where -1 means to the end
// of the text. "abcdef" from 1 to 3 gives "bc". Tags take up no positions.
std::string SliceColorized(const std::string& str, int start, int end) {
    if (str.empty()) return str;
    if (start < 0) start = 0;

    ColorParser parser = NewColorParser(str, ColorBlack, ColorBlack);
    std::string out;
    bool textChanged = false;
    bool backChanged = false;
    for (int curr = 0; end == -1 || curr < end;) {
        const TextElement elem = parser.NextElement();
        if (elem.Type == ElemEndOfText) break;
        switch (elem.Type) {
            case ElemBackColor:
                // The output stays empty until the character at start is written, so earlier tags
                // are only noted and then written once, ahead of that character.
                if (!out.empty()) out += colorTag("<b:", elem.Bg);
                backChanged = true;
                break;
            case ElemTextColor:
                if (!out.empty()) out += colorTag("<t:", elem.Fg);
                textChanged = true;
                break;
            case ElemPrintable:
                if (curr == start) {
                    if (textChanged) out += colorTag("<t:", elem.Fg);
                    if (backChanged) out += colorTag("<b:", elem.Bg);
                }
                if (curr >= start) out += EncodeUtf8(elem.Ch);
                ++curr;
                break;
            // Other elements are dropped and do not move the position.
            default:
                break;
        }
    }
    return out;
}

}  // namespace panekit
