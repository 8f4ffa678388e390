/*
 * Answers theme calls without keeping any state: colour names give 0, objects and the path give
 * empty strings, and RealColor returns the colour it was passed.
 */
#include "panekit/theme.h"

namespace panekit {

void ThemeManager::loadTheme(const std::string&) {}
void initThemeManager() {}
void ThemeReset() {}
ColorAttr SysColor(const std::string&) { return 0; }
std::string SysObject(const std::string&) { return {}; }
ColorAttr RealColor(ColorAttr clr, const std::string&, const std::string&) { return clr; }
void SetThemePath(const std::string&) {}
std::string ThemePath() { return {}; }

}  // namespace panekit
