/*
 * Checks theme lookups, theme files and their fatal errors against files written to a temporary
 * folder. The state under test is the process-wide themeManager, guarded by thememtx and
 * initialised again around every test. A typical test writes a file, loads it and makes it
 * current, and then asks for colours or objects, which are searched from the current theme up
 * through its parents, loading these when needed. Errors end the process, so they are checked as
 * death tests in a child process.
 */
#include "panekit/draw/theme.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "panekit/draw/fatal.h"

namespace panekit {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and a fresh manager. Without the reset, a theme name loaded by
// one test would still be known in the next, and loading a known name reads no file.
class ThemeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/panekit-theme-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The order matters: initThemeManager also empties the theme path, so setting the path
        // first would lose the folder.
        initThemeManager();
        SetThemePath(folder.string());
        // A death test's child runs this fixture too and ends inside Fatal, before
        // TearDown: let it remove its own folder on the way out.
        SetFatalCleanup([dir = folder] {
            // The overload taking an error code does not throw on a file system error, so the
            // process can still end with the expected message and exit code.
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        });
    }

    void TearDown() override {
        // The cleanup hook is cleared before the folder is removed, and resetting the manager
        // drops the themes and the path that came from it.
        SetFatalCleanup(nullptr);
        initThemeManager();
        fs::remove_all(folder);
    }

    // Opening truncates an existing file, so a second call with the same name replaces the text.
    // The temporary stream closes at the end of the statement, which puts the content in place
    // before the next load.
    void writeTheme(const std::string& name, const std::string& text) {
        std::ofstream(folder / (name + ".theme")) << text;
    }

    // Loads a theme file and makes it the theme that lookups start from.
    static void useTheme(const std::string& name) {
        // The load happens before the exclusive lock is taken, as with the other direct calls of
        // loadTheme in these tests; the lock covers just the change of the current name.
        themeManager.loadTheme(name);
        std::unique_lock lock(thememtx);
        themeManager.current = name;
    }

    // Returns a copy, so the caller can examine it after the shared lock is gone. A name that is
    // not loaded makes at() throw.
    static theme loaded(const std::string& name) {
        std::shared_lock lock(thememtx);
        return themeManager.themes.at(name);
    }

    fs::path folder;
};

// The expected values are plain numbers, not colour constants, so a change in how the constants
// are numbered shows up here too.
TEST_F(ThemeTest, BuiltInThemeHasEveryColourKey) {
    const std::vector<std::pair<const char*, ColorAttr>> colors = {
        {"GrayText", 8},
        {"GrayBack", 5},
        {"Text", 1},
        {"Back", 8},
        {"ViewBack", 8},
        {"ViewText", 513},
        {"ControlText", 1},
        {"ControlBack", 7},
        {"ControlActiveText", 520},
        {"ControlActiveBack", 7},
        {"ControlShadowBack", 1},
        {"ControlDisabledText", 7},
        {"ControlDisabledBack", 1},
        {"ButtonText", 1},
        {"ButtonBack", 3},
        {"ButtonActiveText", 520},
        {"ButtonActiveBack", 3},
        {"ButtonShadowBack", 1},
        {"ButtonDisabledText", 7},
        {"ButtonDisabledBack", 1},
        {"EditText", 1},
        {"EditBack", 7},
        {"EditActiveText", 520},
        {"EditActiveBack", 7},
        {"SelectionText", 8},
        {"SelectionBack", 5},
        {"ScrollBack", 1},
        {"ScrollText", 8},
        {"ThumbBack", 1},
        {"ThumbText", 8},
        {"ProgressText", 4},
        {"ProgressBack", 5},
        {"ProgressActiveText", 516},
        {"ProgressActiveBack", 5},
        {"ProgressTitle", 8},
        {"BarChartBack", 1},
        {"BarChartText", 8},
        {"SparkChartBack", 1},
        {"SparkChartText", 8},
        {"SparkChartBarBack", 1},
        {"SparkChartBarText", 7},
        {"SparkChartMaxBack", 1},
        {"SparkChartMaxText", 519},
        {"TableText", 8},
        {"TableBack", 1},
        {"TableSelectedText", 8},
        {"TableSelectedBack", 1},
        {"TableActiveCellText", 520},
        {"TableActiveCellBack", 1},
        {"TableLineText", 8},
        {"TableHeaderText", 8},
        {"TableHeaderBack", 1},
    };
    for (const auto& [key, value] : colors) EXPECT_EQ(SysColor(key), value) << key;
    // The loop finds missing or changed keys; comparing the sizes also finds a key that was added
    // to the built-in theme but not to this table.
    EXPECT_EQ(loaded("default").colors.size(), colors.size());
}

TEST_F(ThemeTest, BuiltInThemeHasEveryObjectAndItsHeader) {
    const std::vector<std::pair<const char*, const char*>> objects = {
        {"SingleBorder", "-|++++"}, {"DoubleBorder", "=|++++"}, {"Edit", "<>v*"},
        {"ScrollBar", "|O^v<>"},    {"ViewButtons", "^_X[]"},   {"CheckBox", "[] X?"},
        {"Radio", "() *"},          {"ProgressBar", "| "},      {"BarChart", "█─│┌┐└┘┬┴├┤┼"},
        {"SparkChart", "█"},        {"TableView", "─│┼v^"},     {"Button", "▀█"},
    };
    for (const auto& [key, value] : objects) EXPECT_EQ(SysObject(key), value) << key;
    const theme builtIn = loaded("default");
    // As with the colours, the size check catches an object that the table above does not list.
    EXPECT_EQ(builtIn.objects.size(), objects.size());
    EXPECT_EQ(builtIn.parent, "");
    EXPECT_EQ(builtIn.title, "Default Theme");
    EXPECT_EQ(builtIn.version, "1.0");
    EXPECT_FALSE(builtIn.author.empty());
}

// An unknown key is not an error at this level. The 0 is what RealColor later takes as "no colour
// found" and turns into a fatal error.
TEST_F(ThemeTest, MissingKeysGiveZeroAndEmpty) {
    EXPECT_EQ(SysColor("NoSuchKey"), 0);
    EXPECT_EQ(SysObject("NoSuchKey"), "");
    EXPECT_EQ(SysColor("viewback"), 0);  // keys are case-sensitive
}

// The blue background is checked before the reset, so the white afterwards shows that the loaded
// theme has gone. The one remaining entry in the map is the built-in theme.
TEST_F(ThemeTest, ResetDropsLoadedThemesAndTheCurrentChoice) {
    writeTheme("night", "ViewBack=blue\n");
    useTheme("night");
    EXPECT_EQ(SysColor("ViewBack"), ColorBlue);
    ThemeReset();
    EXPECT_EQ(SysColor("ViewBack"), ColorWhite);
    // Direct reads of the manager's fields are made under thememtx. The lock is taken after the
    // last lookup, so no lookup runs while this thread holds it.
    std::shared_lock lock(thememtx);
    EXPECT_EQ(themeManager.current, "default");
    EXPECT_EQ(themeManager.themes.size(), 1u);
}

// No theme called "gone" was loaded and the folder has no such file, yet the lookup is not fatal.
// This differs from a missing parent, which ends the program.
TEST_F(ThemeTest, UnknownCurrentThemeFallsBackToDefault) {
    {
        std::unique_lock lock(thememtx);
        themeManager.current = "gone";
    }
    EXPECT_EQ(SysColor("ViewText"), 513);
}

// A colour other than 0 wins even if the theme key does not exist. A colour of 0 means that the
// control has none of its own, so the theme's ButtonBack, green, is used.
TEST_F(ThemeTest, RealColorPrefersTheControlsOwnColour) {
    EXPECT_EQ(RealColor(ColorRed, "", "ButtonBack"), ColorRed);
    EXPECT_EQ(RealColor(ColorRed, "dlg", "NoSuchKey"), ColorRed);
    EXPECT_EQ(RealColor(0, "", "ButtonBack"), ColorGreen);
}

// A style is joined to the key with a dot, so "dlg" looks up dlg.ButtonBack. Without a style the
// plain key is used, which this file lacks and the built-in theme supplies.
TEST_F(ThemeTest, RealColorLooksUpTheStyledKey) {
    writeTheme("styled", "dlg.ButtonBack = magenta\n");
    useTheme("styled");
    EXPECT_EQ(RealColor(0, "dlg", "ButtonBack"), ColorMagenta);
    EXPECT_EQ(RealColor(0, "", "ButtonBack"), ColorGreen);
}

TEST_F(ThemeTest, RealColorWithoutAnyThemeColourIsFatal) {
    // In this style the child process starts the test program again and runs this test from the
    // beginning, fixture included, instead of continuing from a fork of a possibly threaded
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A styled key does not fall back to the plain one: the built-in theme has ButtonBack, but
    // dlg.ButtonBack is still missing and therefore fatal.
    EXPECT_EXIT(RealColor(0, "dlg", "ButtonBack"), ::testing::ExitedWithCode(1),
                "^Failed to load color value for dlg\\.ButtonBack\n$");
    EXPECT_EXIT(RealColor(0, "", "NoSuchKey"), ::testing::ExitedWithCode(1),
                "^Failed to load color value for NoSuchKey\n$");
}

// "Name" is accepted as another spelling of the title key. Keys the file does not set, such as
// ViewText and SingleBorder, come from the parent.
TEST_F(ThemeTest, FileThemeOverridesAndInheritsFromItsParent) {
    writeTheme("night",
               "# a dark theme\n"
               "parent=default\n"
               "Name = Night\n"
               "ViewBack=blue\n");
    useTheme("night");
    EXPECT_EQ(SysColor("ViewBack"), ColorBlue);
    EXPECT_EQ(SysColor("ViewText"), 513);
    EXPECT_EQ(SysObject("SingleBorder"), "-|++++");
    EXPECT_EQ(loaded("night").title, "Night");
}

TEST_F(ThemeTest, FileFormatRules) {
    // Information keys match in any letter case, and blanks around keys and values are dropped.
    // Lines that start with "#" or "/" are skipped, and so are lines without an equals sign.
    writeTheme("format",
               "  AUTHOR =  Someone Else  \n"
               "Title=\"Format test\"\n"
               "VERSION = 2.1\n"
               "# ViewBack = red\n"
               "// ViewText = red\n"
               "/ EditText = red\n"
               "a line without an equals sign\n"
               "\n"
               "SingleBorder = '-|++++'\n"
               "DoubleBorder = \"=|**##\"\n"
               "Quoted = ''x''\n"
               "Equals = a=b\n"
               "ButtonBack = red\r\n"
               "ButtonBack = Yellow + Bold\n"
               "Spaced   =   white   underline   \n");
    useTheme("format");
    const theme t = loaded("format");
    EXPECT_EQ(t.author, "Someone Else");
    EXPECT_EQ(t.title, "Format test");
    EXPECT_EQ(t.version, "2.1");
    // A file without a parent line inherits from the default theme, unlike one whose parent line
    // is empty.
    EXPECT_EQ(t.parent, "default");
    EXPECT_EQ(t.objects.at("SingleBorder"), "-|++++");
    EXPECT_EQ(t.objects.at("DoubleBorder"), "=|**##");
    // Both pairs of quotes are stripped from ''x'', not just the outer one.
    EXPECT_EQ(t.objects.at("Quoted"), "x");
    // The line is split at its first equals sign, so later ones belong to the value.
    EXPECT_EQ(t.objects.at("Equals"), "a=b");
    EXPECT_EQ(t.objects.at("Spaced"), "white   underline");  // not a colour key
    // Inherited colours are not copied into the theme; they are found through the parent at
    // lookup. The map therefore holds ButtonBack alone, which also shows that the three commented
    // lines set nothing.
    EXPECT_EQ(t.colors.size(), 1u);
    // The earlier "red" line ends in a carriage return that has to be trimmed, because a colour
    // that cannot be read would end the program.
    EXPECT_EQ(t.colors.at("ButtonBack"), ColorYellowBold);  // the later line wins
    EXPECT_EQ(SysColor("ViewBack"), ColorWhite);
    EXPECT_EQ(SysColor("ViewText"), 513);
    EXPECT_EQ(SysColor("EditText"), ColorBlack);
}

// References are resolved while the file is being read, so the order of lines matters: EditText
// stays white although ViewBack becomes blue one line later. The prefix "parent." skips the file's
// own values, which is why GrayBack is white and EditBack is blue.
TEST_F(ThemeTest, ReferencesReadThisFileFirstThenTheParent) {
    writeTheme("refs",
               "EditText = ViewBack\n"  // not read yet: the parent's ViewBack (white)
               "ViewBack=blue\n"
               "EditBack = ViewBack\n"  // this file's ViewBack
               "GrayText = parent.ControlText\n"
               "GrayBack = parent.ViewBack\n");  // the parent's, not this file's
    useTheme("refs");
    EXPECT_EQ(SysColor("EditText"), ColorWhite);
    EXPECT_EQ(SysColor("EditBack"), ColorBlue);
    EXPECT_EQ(SysColor("GrayText"), ColorBlack);
    EXPECT_EQ(SysColor("GrayBack"), ColorWhite);
}

TEST_F(ThemeTest, ParentChainIsLoadedOnDemand) {
    writeTheme("child", "parent = middle\nViewBack = red\n");
    writeTheme("middle", "parent = default\nEditBack = green\nMiddleGlyphs = ab\n");
    useTheme("child");
    {
        // The block ends the shared lock before the lookups below, which add "middle" to this same
        // map.
        std::shared_lock lock(thememtx);
        EXPECT_EQ(themeManager.themes.count("middle"), 0u);
    }
    // The child has ViewBack itself. EditBack is the first key that needs the parent, and ViewText
    // has to go one step further, to the default theme.
    EXPECT_EQ(SysColor("ViewBack"), ColorRed);
    EXPECT_EQ(SysColor("EditBack"), ColorGreen);
    EXPECT_EQ(SysColor("ViewText"), 513);
    EXPECT_EQ(SysObject("MiddleGlyphs"), "ab");
    EXPECT_EQ(SysObject("ScrollBar"), "|O^v<>");
    std::shared_lock lock(thememtx);
    EXPECT_EQ(themeManager.themes.count("middle"), 1u);
}

// An empty parent line differs from a missing one: there is no fallback to the default theme, so
// ViewText gives 0 here instead of 513.
TEST_F(ThemeTest, EmptyParentLineEndsTheChain) {
    writeTheme("orphan", "parent=\nViewBack = red\n");
    useTheme("orphan");
    EXPECT_EQ(SysColor("ViewBack"), ColorRed);
    EXPECT_EQ(SysColor("ViewText"), 0);
    EXPECT_EQ(SysObject("SingleBorder"), "");
}

// The file is changed between the two loads, so red shows that the second load did not read it
// again. Loading "default" would be fatal if it looked for a file, as the folder has none.
TEST_F(ThemeTest, LoadingAnAlreadyKnownThemeReadsNothing) {
    writeTheme("once", "ViewBack = red\n");
    themeManager.loadTheme("once");
    writeTheme("once", "ViewBack = green\n");
    themeManager.loadTheme("once");
    themeManager.loadTheme("default");  // no file; the built-in theme is known
    EXPECT_EQ(loaded("once").colors.at("ViewBack"), ColorRed);
}

// The middle line is 70007 characters long. Reaching it stops the reading without an error: the
// line before it counts, while the long line itself and the one after it do not.
TEST_F(ThemeTest, OverlongLineEndsTheReading) {
    writeTheme("long", "ViewBack = red\nJunk = " + std::string(70000, 'x') + "\nEditBack = red\n");
    useTheme("long");
    EXPECT_EQ(SysColor("ViewBack"), ColorRed);
    EXPECT_EQ(SysColor("EditBack"), ColorCyan);  // never read: the built-in value
    EXPECT_EQ(loaded("long").objects.count("Junk"), 0u);
}

// Loading does not notice the loop; it takes a lookup that finds its key in neither file. The
// message gives the title of the last theme visited and the name of the parent that would be
// visited again, hence "Pong" with a capital and "ping" without.
TEST_F(ThemeTest, ThemeLoopIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeTheme("ping", "parent = pong\nTitle = Ping\n");
    writeTheme("pong", "parent = ping\nTitle = Pong\n");
    useTheme("ping");
    EXPECT_EXIT(SysColor("NoSuchText"), ::testing::ExitedWithCode(1),
                "^Color \\+ NoSuchText\\. Theme loop detected: Pong --> ping\n$");
    EXPECT_EXIT(SysObject("NoSuchGlyphs"), ::testing::ExitedWithCode(1),
                "^Object: NoSuchGlyphs\\. Theme loop detected: Pong --> ping\n$");
}

// The search goes from ping to pong, finds EditBack there and stops before it would return to
// ping, so the loop does no harm to this key.
TEST_F(ThemeTest, KeysFoundBeforeALoopCloseStillWork) {
    writeTheme("ping", "parent = pong\nTitle = Ping\n");
    writeTheme("pong", "parent = ping\nTitle = Pong\nEditBack = red\n");
    useTheme("ping");
    EXPECT_EQ(SysColor("EditBack"), ColorRed);
}

// One theme file that must end the program while it is being loaded. The name serves as both the
// file name and the theme name that some messages contain.
struct FatalFile {
    const char* name;
    const char* text;
    // It is placed between "^" and "\n$", so special characters need escaping, as the dot in
    // parent\\.NoSuchBack does.
    const char* message;  // regular expression of the whole message
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ThemeTest.
class ThemeFileFatalTest : public ThemeTest, public ::testing::WithParamInterface<FatalFile> {};

TEST_P(ThemeFileFatalTest, EndsTheProgramWithTheMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto& c = GetParam();
    // The child process runs this line as well and so writes the file into its own folder before
    // loading it.
    writeTheme(c.name, c.text);
    EXPECT_EXIT(themeManager.loadTheme(c.name), ::testing::ExitedWithCode(1),
                std::string("^") + c.message + "\n$");
}

// "purple" fails as a colour name, but NoSuchText is taken as a reference to another key and gets
// a different message. The ghost theme names itself as parent, and its reference needs that parent
// while ghost is still being read.
INSTANTIATE_TEST_SUITE_P(
    Messages, ThemeFileFatalTest,
    ::testing::Values(FatalFile{"bold", "ViewBack = bold\n", "Failed to read color: bold"},
                      FatalFile{"dflt", "ViewBack = default\n", "Failed to read color: default"},
                      FatalFile{"junk", "ViewBack = purple\n", "Failed to read color: purple"},
                      FatalFile{"empty", "ViewBack =\n", "Failed to read color: "},
                      FatalFile{"ghost", "parent = ghost\nEditBack = ViewBack\n",
                                "ghost: Parent theme 'ghost' not found"},
                      FatalFile{"noref", "EditBack = parent.NoSuchBack\n",
                                "noref: Failed to find color 'parent\\.NoSuchBack' by reference"},
                      FatalFile{"noref2", "EditBack = NoSuchText\n",
                                "noref2: Failed to find color 'NoSuchText' by reference"}));

TEST_F(ThemeTest, MissingThemeFileIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(themeManager.loadTheme("missing"), ::testing::ExitedWithCode(1),
                "^Failed to open theme missing : No such file or directory\n$");
    // The child theme loads without complaint although its parent has no file. The error appears
    // when a lookup first needs the parent.
    writeTheme("child", "parent = absent\n");
    useTheme("child");
    EXPECT_EXIT(SysColor("NoSuchBack"), ::testing::ExitedWithCode(1),
                "^Failed to open theme absent : No such file or directory\n$");
}

TEST_F(ThemeTest, ThemePathIsEmptyByDefault) {
    // SetUp has already set a path, so the manager is initialised again here to see the default.
    initThemeManager();
    EXPECT_EQ(ThemePath(), "");
}

// Four tasks start their lookups together while the parent theme "middle" is not loaded
// yet: every lookup sees its values, and its file is opened once. inotify counts the opens;
// it merges an event into an identical one just before it, so the closes are watched too:
// a file read under the registry's lock is opened and closed in turn.
TEST_F(ThemeTest, ConcurrentLookupsLoadEachParentOnce) {
    writeTheme("child", "parent = middle\n");
    writeTheme("middle", "parent = default\nEditBack = green\n");
    useTheme("child");
    // Non-blocking mode lets the read loop below end once the queue is empty; a blocking
    // descriptor would wait there for ever.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // The watch starts after the files are written and the child is loaded, so those opens are not
    // counted.
    ASSERT_GE(inotify_add_watch(watcher, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);

    constexpr int Readers = 4;
    std::latch start(Readers);
    std::vector<std::thread> readers;
    // Each thread changes just its own element, so no lock is needed, and the vector is read after
    // the joins.
    std::vector<int> wrong(Readers, 0);
    for (int i = 0; i < Readers; ++i) {
        readers.emplace_back([i, &wrong, &start] {
            // The latch lets nobody continue until all four threads have arrived, which makes the
            // first lookups compete to load "middle".
            start.arrive_and_wait();
            for (int n = 0; n < 200; ++n) {
                if (SysColor("EditBack") != ColorGreen) ++wrong[i];
                // Just the built-in theme has "Edit", so this lookup has to pass through "middle"
                // as well.
                if (SysObject("Edit") != "<>v*") ++wrong[i];
            }
        });
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong, std::vector<int>(Readers, 0));

    std::map<std::string, int> opens;
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(watcher, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(p);
            // An event with a length of 0 carries no file name, because it concerns the watched
            // folder itself.
            if (ev->len > 0 && (ev->mask & IN_OPEN) != 0) ++opens[ev->name];
            // Records vary in size: the fixed header is followed by len bytes of name, padding
            // included, so both must be skipped to reach the next record.
            p += sizeof(inotify_event) + ev->len;
        }
    }
    close(watcher);
    // Comparing the whole map also shows that no other file was opened, neither child.theme again
    // nor one for the default theme.
    EXPECT_EQ(opens, (std::map<std::string, int>{{"middle.theme", 1}}));
}

}  // namespace
}  // namespace panekit
