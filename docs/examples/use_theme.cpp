// Makes the theme file <folder>/<name>.theme the current theme. Call it after InitLibrary
// (which starts with the built-in theme) and before the first window is drawn.
#include <mutex>
#include <string>

#include "panekit/draw/theme.h"

void UseTheme(const std::string& folder, const std::string& name) {
    panekit::SetThemePath(folder);
    panekit::themeManager.loadTheme(name);  // ends the program if the file is unusable
    std::unique_lock lock(panekit::thememtx);
    panekit::themeManager.current = name;
}
