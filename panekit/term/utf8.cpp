#include "panekit/term/utf8.h"

#include <array>
#include <utility>

namespace panekit {

namespace {

constexpr char32_t replacementChar = 0xFFFD;

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one code point at str[pos]; returns it and the bytes it used (1 for an
// invalid sequence, which becomes U+FFFD).
std::pair<char32_t, std::size_t> decodeOne(std::string_view str, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(str[pos]);
    const int length = sequenceLength(lead);
    if (length == 1) return {lead, 1};
    if (length == 0 || pos + length > str.size()) return {replacementChar, 1};

    char32_t ch = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(str[pos + i]);
        if (!isContinuation(byte)) return {replacementChar, 1};
        ch = (ch << 6) | (byte & 0x3F);
    }
    constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
    if (ch < smallest[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        return {replacementChar, 1};
    }
    return {ch, static_cast<std::size_t>(length)};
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
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = replacementChar;
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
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
