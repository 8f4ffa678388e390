#include "panekit/term/utf8.h"

#include <utility>

#include "base/utf8.h"

namespace panekit {

namespace {

// Decodes one code point at str[pos]; returns it and the bytes it used (1 for an
// invalid sequence, which becomes U+FFFD).
std::pair<char32_t, std::size_t> decodeOne(std::string_view str, std::size_t pos) {
    char32_t ch = 0;
    const std::size_t used = DecodeUtf8At(str, pos, &ch);
    if (used == 0) return {UTF8_REPLACEMENT, 1};
    return {ch, used};
}

}  // namespace

std::u32string DecodeUtf8(std::string_view str) {
    std::u32string out;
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
    out.reserve(str.size());
    for (char32_t ch : str) out += EncodeUtf8(ch);
    return out;
}

int RuneCount(std::string_view str) {
    int count = 0;
    for (std::size_t pos = 0; pos < str.size(); ++count) pos += decodeOne(str, pos).second;
    return count;
}

}  // namespace panekit
