// The UTF-8 codec: texts to code points and back. It sits with the terminal adapter
// because the memory terminal needs it below the drawing layer; the text utilities
// (draw/textutil.h) offer it to everything above.
#pragma once

#include <string>
#include <string_view>

namespace panekit {

// UTF-8 to code points. An invalid byte becomes U+FFFD and decoding goes on with the
// next byte.
std::u32string DecodeUtf8(std::string_view str);
std::string EncodeUtf8(char32_t ch);
std::string EncodeUtf8(std::u32string_view str);
// Number of code points in a UTF-8 text.
int RuneCount(std::string_view str);

}  // namespace panekit
