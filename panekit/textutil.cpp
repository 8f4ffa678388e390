#include "panekit/textutil.h"

namespace panekit {

std::u32string DecodeUtf8(std::string_view) { return {}; }
std::string EncodeUtf8(char32_t) { return {}; }
std::string EncodeUtf8(std::u32string_view) { return {}; }
int RuneCount(std::string_view) { return 0; }
bool IsHan(char32_t) { return false; }
std::string UnColorizeText(const std::string& str) { return str; }
std::string CutText(const std::string& str, int) { return str; }
std::pair<int, std::string> AlignText(const std::string& str, int, Align) { return {0, str}; }
std::pair<int, std::string> AlignColorizedText(const std::string& str, int, Align) {
    return {0, str};
}
std::string SliceColorized(const std::string& str, int, int) { return str; }

}  // namespace panekit
