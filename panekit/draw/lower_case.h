// Unicode lower case for matching names without regard to case. The mapping is built in
// (generated from the Unicode character database), so it is the same on every host,
// whatever locale the host has installed or the user has chosen.
#pragma once

#include <string>

namespace panekit {

// The simple lower case of a code point (the one-to-one mapping of the Unicode
// character database), or the code point itself when it has none.
char32_t LowerCodePoint(char32_t ch);

// Lower case of a UTF-8 text, letter by letter. Bytes that are not valid UTF-8 (file
// names need not be) are kept as they are.
std::string LowerText(const std::string& text);
// The same text compared without regard to case.
bool EqualFold(const std::string& a, const std::string& b);

}  // namespace panekit
