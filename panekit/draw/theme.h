// The theme registry: colours and glyph strings looked up by key, with the built-in
// theme "default" and parent themes read on demand from theme files
// (<themePath>/<name>.theme, key=value lines).
//
// Colour keys end in "Back" or "Text". A lookup that misses in a theme walks its parent
// chain. Unusable themes end the program through Fatal.
#pragma once

#include <map>
#include <shared_mutex>
#include <string>

#include "panekit/consts.h"

namespace panekit {

struct theme {
    std::string parent;
    std::string title;
    std::string author;
    std::string version;
    std::map<std::string, ColorAttr> colors;
    std::map<std::string, std::string> objects;
};

class ThemeManager {
  public:
    // Reads the theme file of that name into the registry unless it is there already.
    // Takes the write lock itself; never call it while holding thememtx.
    void loadTheme(const std::string& name);

    std::map<std::string, theme> themes;
    std::string current;
    // Folder of theme files; empty by default (files are then read from "/<name>.theme").
    std::string themePath;
};

// Guards themeManager and every theme in it.
inline std::shared_mutex thememtx;
inline ThemeManager themeManager;

// Creates the empty registry and calls ThemeReset.
void initThemeManager();
// Rebuilds the registry with the built-in theme only and makes it current.
void ThemeReset();

// The colour for a key; 0 when no theme in the chain defines it.
ColorAttr SysColor(const std::string& key);
// The glyph string for a key; "" when no theme in the chain defines it.
std::string SysObject(const std::string& key);
// clr when it is not 0, else the theme colour of "style.id" (or "id" for an empty
// style). A key that no theme defines is fatal.
ColorAttr RealColor(ColorAttr clr, const std::string& style, const std::string& id);

// The folder theme files are read from (for tests; nothing in the toolkit sets it).
// initThemeManager empties it again.
void SetThemePath(const std::string& path);
std::string ThemePath();

}  // namespace panekit
