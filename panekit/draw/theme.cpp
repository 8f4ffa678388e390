/*
 * Answers colour and object lookups by key from a registry of themes that starts with one built-in
 * theme and grows as theme files are needed. A lookup asks the current theme, then follows the
 * parent names, and loadTheme parses a parent's file the first time the walk reaches it. The
 * registry, the current name and the theme path are shared state under thememtx: lookups copy what
 * they need under a shared lock, and changes take it exclusively. Unusable theme files and parent
 * loops end the program through Fatal.
 */
#include "panekit/draw/theme.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "panekit/draw/colorparse.h"
#include "panekit/draw/fatal.h"

namespace panekit {

namespace {

// Serves as the registry key of the built-in theme, the parent of a file that names none, and the
// fallback when the current theme is not registered.
constexpr const char* defaultThemeName = "default";
// Longer lines end the reading of a theme file.
constexpr std::size_t maxThemeLine = 64 * 1024 - 1;
// The colour number and one spare bit: colour words must name a colour, not only a style.
constexpr ColorAttr colorBits = 0x1F;

// No parent is set here: an empty parent name is what ends the walk in lookUp, so this theme can
// close a chain.
theme builtInTheme() {
    theme t;
    t.title = "Default Theme";
    t.author = "Orvantis installer developers";
    t.version = "1.0";
    t.colors = {
        {"GrayText", ColorWhite},
        {"GrayBack", ColorBlue},
        {"Text", ColorBlack},
        {"Back", ColorWhite},
        {"ViewBack", ColorWhite},
        {"ViewText", ColorBlackBold},
        {"ControlText", ColorBlack},
        {"ControlBack", ColorCyan},
        {"ControlActiveText", ColorWhiteBold},
        {"ControlActiveBack", ColorCyan},
        {"ControlShadowBack", ColorBlack},
        {"ControlDisabledText", ColorCyan},
        {"ControlDisabledBack", ColorBlack},
        {"ButtonText", ColorBlack},
        {"ButtonBack", ColorGreen},
        {"ButtonActiveText", ColorWhiteBold},
        {"ButtonActiveBack", ColorGreen},
        {"ButtonShadowBack", ColorBlack},
        {"ButtonDisabledText", ColorCyan},
        {"ButtonDisabledBack", ColorBlack},
        {"EditText", ColorBlack},
        {"EditBack", ColorCyan},
        {"EditActiveText", ColorWhiteBold},
        {"EditActiveBack", ColorCyan},
        {"SelectionText", ColorWhite},
        {"SelectionBack", ColorBlue},
        {"ScrollBack", ColorBlack},
        {"ScrollText", ColorWhite},
        {"ThumbBack", ColorBlack},
        {"ThumbText", ColorWhite},
        {"ProgressText", ColorYellow},
        {"ProgressBack", ColorBlue},
        {"ProgressActiveText", ColorYellowBold},
        {"ProgressActiveBack", ColorBlue},
        {"ProgressTitle", ColorWhite},
        {"BarChartBack", ColorBlack},
        {"BarChartText", ColorWhite},
        {"SparkChartBack", ColorBlack},
        {"SparkChartText", ColorWhite},
        {"SparkChartBarBack", ColorBlack},
        {"SparkChartBarText", ColorCyan},
        {"SparkChartMaxBack", ColorBlack},
        {"SparkChartMaxText", ColorCyanBold},
        {"TableText", ColorWhite},
        {"TableBack", ColorBlack},
        {"TableSelectedText", ColorWhite},
        {"TableSelectedBack", ColorBlack},
        {"TableActiveCellText", ColorWhiteBold},
        {"TableActiveCellBack", ColorBlack},
        {"TableLineText", ColorWhite},
        {"TableHeaderText", ColorWhite},
        {"TableHeaderBack", ColorBlack},
    };
    t.objects = {
        {"SingleBorder", "-|++++"}, {"DoubleBorder", "=|++++"}, {"Edit", "<>v*"},
        {"ScrollBar", "|O^v<>"},    {"ViewButtons", "^_X[]"},   {"CheckBox", "[] X?"},
        {"Radio", "() *"},          {"ProgressBar", "| "},      {"BarChart", "█─│┌┐└┘┬┴├┤┼"},
        {"SparkChart", "█"},        {"TableView", "─│┼v^"},     {"Button", "▀█"},
    };
    return t;
}

std::string_view trimSpace(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(first, last - first + 1);
}

// Decides two things by a case-sensitive ending: whether a key is stored as a colour or as an
// object, and whether a colour's value is a reference to another key instead of colour words.
bool isColorKey(std::string_view key) { return key.ends_with("Back") || key.ends_with("Text"); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A value quoted with ' or " loses every leading and trailing quote of that kind.
std::string_view unquote(std::string_view value) {
    // Quotes let an object value keep outer blanks, because trimming happens before this call.
    // Only one kind is removed: "'a'" in double quotes becomes 'a' with its single quotes, and a
    // value made of nothing but one kind of quote becomes empty.
    for (char quote : {'\'', '"'}) {
        if (!value.empty() && value.front() == quote && value.back() == quote) {
            const auto first = value.find_first_not_of(quote);
            if (first == std::string_view::npos) return {};
            return value.substr(first, value.find_last_not_of(quote) - first + 1);
        }
    }
    return value;
}

// Returns true when the key was a header and is used up. Headers take effect at once, so a parent
// line must stand above the colour references that are to be resolved through it.
bool applyHeader(theme& t, std::string_view key, const std::string& value) {
    if (equalsIgnoringCase(key, "parent")) {
        t.parent = value;
    } else if (equalsIgnoringCase(key, "author")) {
        t.author = value;
    } else if (equalsIgnoringCase(key, "name") || equalsIgnoringCase(key, "title")) {
        t.title = value;
    } else if (equalsIgnoringCase(key, "version")) {
        t.version = value;
    } else {
        return false;
    }
    return true;
}

// Resolves a colour value read from the theme file `name` (caller holds the write lock).
ColorAttr readColorValue(const std::string& name, const theme& t, const std::string& value) {
    if (!isColorKey(value)) {
        const ColorAttr color = StringToColor(value);
        // "bold" alone is 512, and 512 & 0x1F is 0, so it is refused, as are "default" and unknown
        // words. "white bold" is 520, which leaves 8 and passes.
        if ((color & colorBits) == 0) Fatal("Failed to read color: " + value);
        return color;
    }
    // Only colours from earlier lines of the same file are present yet; a reference to a key
    // defined further down goes on to the parent.
    if (auto own = t.colors.find(value); own != t.colors.end()) return own->second;

    // The parent must already be registered. It cannot be loaded from here, since loadTheme takes
    // the lock that the caller holds.
    const auto parentTheme = themeManager.themes.find(t.parent);
    if (parentTheme == themeManager.themes.end()) {
        Fatal(name + ": Parent theme '" + t.parent + "' not found");
    }
    std::string_view parentKey = value;
    // "parent.EditText" is looked up as "EditText". Just the parent's own table is searched, not
    // the themes above it.
    if (parentKey.starts_with("parent."))
        parentKey.remove_prefix(std::string_view("parent.").size());
    const auto& parentColors = parentTheme->second.colors;
    const auto found = parentColors.find(std::string(parentKey));
    if (found == parentColors.end()) {
        Fatal(name + ": Failed to find color '" + value + "' by reference");
    }
    return found->second;
}

void readThemeLine(const std::string& name, theme& t, std::string_view line) {
    line = trimSpace(line);
    if (line.empty() || line.front() == '#' || line.front() == '/') return;
    // The first "=" splits the line, so a value may contain more of them: DoubleBorder==|++++
    // gives the key "DoubleBorder" and the value "=|++++".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return;

    const std::string key(trimSpace(line.substr(0, equals)));
    const std::string value(unquote(trimSpace(line.substr(equals + 1))));
    if (applyHeader(t, key, value)) return;
    if (isColorKey(key)) {
        t.colors[key] = readColorValue(name, t, value);
    } else {
        t.objects[key] = value;
    }
}

// One step of a lookup: what the registry knows of theme `name` for `key`.
template <typename Value>
struct LookupStep {
    bool themeFound = false;
    std::optional<Value> value;
    std::string title;
    std::string parent;
};

// The table argument is a pointer to a member of theme, which lets one function serve both colours
// and objects. All results are copies, so they stay valid after the lock is released and the
// registry changes.
template <typename Value, typename Table>
LookupStep<Value> lookIn(const std::string& name, const std::string& key, Table table) {
    std::shared_lock lock(thememtx);
    LookupStep<Value> step;
    const auto t = themeManager.themes.find(name);
    if (t == themeManager.themes.end()) return step;
    step.themeFound = true;
    const auto& entries = t->second.*table;
    if (auto found = entries.find(key); found != entries.end()) step.value = found->second;
    step.title = t->second.title;
    step.parent = t->second.parent;
    return step;
}

// The shared walk of SysColor and SysObject: the current theme first, then its parents,
// loading parent theme files on demand.
template <typename Value, typename Table>
Value lookUp(const std::string& key, Table table, const char* loopPrefix) {
    std::set<std::string> visited;
    std::string name;
    {
        // The lock covers just this copy. It must be free again before the walk, because lookIn
        // and loadTheme each lock for themselves.
        std::shared_lock lock(thememtx);
        name = themeManager.current;
    }
    visited.insert(name);
    LookupStep<Value> step = lookIn<Value>(name, key, table);
    if (!step.themeFound) {
        name = defaultThemeName;
        visited.insert(name);
        step = lookIn<Value>(name, key, table);
    }
    if (step.value) return *step.value;

    while (!step.parent.empty()) {
        const std::string parent = step.parent;
        // Returns at once for a registered theme, so a parent's file is read on the first visit
        // and served from memory afterwards.
        themeManager.loadTheme(parent);
        step = lookIn<Value>(parent, key, table);
        if (step.value) return *step.value;
        // step now describes the parent just searched, so this tests the next theme to visit. With
        // a -> b -> a, visited starts as {a}; after b is searched its parent a is found there and
        // the loop is reported. A key found earlier returns before a loop is noticed.
        if (visited.count(step.parent)) {
            Fatal(loopPrefix + key + ". Theme loop detected: " + step.title + " --> " +
                  step.parent);
        }
        visited.insert(step.parent);
    }
    return Value{};
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Reads lines until the end of the file or a line longer than maxThemeLine.
template <typename OnLine>
void forEachLine(std::FILE* file, OnLine onLine) {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = ::getline(&buffer, &capacity, file)) >= 0) {
        // The view points into a buffer that the next getline call overwrites or moves, so onLine
        // must copy whatever it keeps.
        std::string_view line(buffer, static_cast<std::size_t>(length));
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (line.size() > maxThemeLine) break;
        onLine(line);
    }
    std::free(buffer);
}

}  // namespace

void ThemeManager::loadTheme(const std::string& name) {
    // Held from the check to the insertion, so two tasks asking for the same theme cannot both
    // load it, and no lookup sees a half-read theme.
    std::unique_lock lock(thememtx);
    if (themes.count(name)) return;

    theme t;
    // Set before reading, so that a parent line in the file can replace it.
    t.parent = defaultThemeName;
    const std::string path = themePath + "/" + name + ".theme";
    FilePtr file(std::fopen(path.c_str(), "r"));
    if (!file) Fatal("Failed to open theme " + name + " : " + std::strerror(errno));

    forEachLine(file.get(), [&](std::string_view line) { readThemeLine(name, t, line); });
    themes[name] = std::move(t);
}

void initThemeManager() {
    {
        std::unique_lock lock(thememtx);
        themeManager.themes.clear();
        themeManager.current.clear();
        themeManager.themePath.clear();
    }
    // ThemeReset takes the lock itself, which is why the block above gives it up first.
    ThemeReset();
}

// Loaded themes are dropped and will be read from their files again when next needed. The theme
// path is kept.
void ThemeReset() {
    std::unique_lock lock(thememtx);
    themeManager.current = defaultThemeName;
    themeManager.themes.clear();
    themeManager.themes[defaultThemeName] = builtInTheme();
}

// Gives 0 when no theme in the chain has the key; RealColor treats that as fatal, while direct
// callers get the 0.
ColorAttr SysColor(const std::string& key) {
    return lookUp<ColorAttr>(key, &theme::colors, "Color + ");
}

std::string SysObject(const std::string& key) {
    return lookUp<std::string>(key, &theme::objects, "Object: ");
}

// A nonzero clr wins without a lookup. Otherwise style "My" and id "EditText" ask for
// "My.EditText" alone; there is no second try with the bare id.
ColorAttr RealColor(ColorAttr clr, const std::string& style, const std::string& id) {
    const std::string key = style.empty() ? id : style + "." + id;
    if (clr != 0) return clr;
    const ColorAttr color = SysColor(key);
    if (color == 0) Fatal("Failed to load color value for " + key);
    return color;
}

// Affects later loads only; themes already registered are not read again from the new folder.
void SetThemePath(const std::string& path) {
    std::unique_lock lock(thememtx);
    themeManager.themePath = path;
}

std::string ThemePath() {
    std::shared_lock lock(thememtx);
    return themeManager.themePath;
}

}  // namespace panekit
