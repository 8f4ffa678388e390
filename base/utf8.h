// UTF-8 decoding and encoding of single code points. What to make of invalid bytes is the
// caller's choice: the toolkit's text shows U+FFFD, case folding keeps the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// U+FFFD, which stands for what cannot be decoded or encoded.
inline constexpr char32_t UTF8_REPLACEMENT = 0xFFFD;

// The length of the valid UTF-8 sequence at text[pos], with its code point in *out; 0 when
// the bytes there do not form one (a bad lead or continuation byte, a sequence cut off by
// the end of the text, an overlong form, a surrogate, a value above U+10FFFF).
std::size_t DecodeUtf8At(std::string_view text, std::size_t pos, char32_t* out);

// Appends the UTF-8 form of ch; a surrogate or a value above U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, char32_t ch);
