/*
 * Checks copying and pasting through three routes: an installed clipboard program, an escape
 * sequence for the terminal, and a clipboard kept inside the process. The fixture gives a test a
 * scratch folder, where small shell scripts stand in for the real programs, and steers the choice
 * of program through PATH and the display variables. A sink collects the terminal sequences
 * instead of printing them. Environment, sink, timeout and process clipboard are all global state,
 * so the fixture sets them up before a test and puts them back afterwards.
 */
#include "panekit/core/clipboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using panekit::ClipboardEnvironment;

// Captures what would go to the terminal as OSC 52.
struct Osc52Capture {
    std::mutex mutex;
    std::vector<std::string> writes;

    std::vector<std::string> Writes() {
        std::lock_guard lock(mutex);
        return writes;
    }
};

// A scratch folder with fake clipboard programs; the process environment is restored at
// the end so that the other tests see the real one.
class ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place.
        char pattern[] = "/tmp/clipboard_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The values are saved before anything is unset, since TearDown restores from these
        // copies.
        SaveEnv("PATH");
        SaveEnv("DISPLAY");
        SaveEnv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        panekit::ClearProcessClipboard();
        // The sink refers to this fixture, so TearDown has to remove it before the object is
        // destroyed.
        panekit::SetOsc52Sink([this](const std::string& bytes) {
            std::lock_guard lock(capture.mutex);
            capture.writes.push_back(bytes);
        });
    }

    void TearDown() override {
        panekit::SetOsc52Sink(nullptr);
        panekit::SetClipboardToolTimeout(std::chrono::milliseconds(2000));
        panekit::ClearProcessClipboard();
        for (const auto& [name, value] : savedEnv) {
            // A variable that was not set at all is removed again rather than set to an empty
            // text; the optional keeps the two cases apart.
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(folder);
    }

    void SaveEnv(const char* name) {
        const char* value = std::getenv(name);
        // Copied into a string, because the pointer from getenv may stop being valid once the
        // variable is changed.
        savedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    // Writes an executable shell script called name into dir.
    std::string Script(const std::string& dir, const std::string& name, const std::string& body) {
        fs::create_directories(dir);
        std::string path = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the script is fully written
        // and no longer open for writing when it is started.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }

    // A fake xclip that keeps the clipboard in a file of the scratch folder.
    void InstallFakeXclip(const std::string& dir) {
        // With -o among its arguments the script prints the board file; otherwise it stores its
        // standard input there. A read before any write fails, as the file does not exist yet.
        Script(dir, "xclip",
               "for a; do [ \"$a\" = -o ] && exec cat '" + folder +
                   "/board'; done\n"
                   "cat > '" +
                   folder + "/board'\n");
    }

    std::string folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;
    Osc52Capture capture;
};

TEST(Base64Test, EncodesWithPadding) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"/usr/local/Orvantis", "L3Vzci9sb2NhbC9PcnZhbnRpcw=="},
        {std::string("\xff\xfe\x00", 3), "//4A"},
        {"中文", "5Lit5paH"},
    };
    // The cases cover each remainder of the length by three: one byte left over gives two padding
    // signs, two give one, none gives none. The case with a zero byte passes its length
    // explicitly, so that the zero is encoded too.
    for (const auto& [in, out] : cases) EXPECT_EQ(panekit::Base64Encode(in), out) << in;
}

TEST(Osc52Test, SequenceBytesAreExact) {
    EXPECT_EQ(panekit::Osc52Sequence("hi"), std::string("\x1b]52;c;aGk=\x07"));
    // Empty text still gives a complete sequence with its terminator, only without data.
    EXPECT_EQ(panekit::Osc52Sequence(""), std::string("\x1b]52;c;\x07"));
}

TEST_F(ClipboardTest, CopyThenPasteWorksWithoutAnyClipboardProgram) {
    setenv("PATH", folder.c_str(), 1);  // nothing installed there
    EXPECT_EQ(panekit::WriteClipboard("/opt/Orvantis 中文"), "");
    auto [text, err] = panekit::ReadClipboard();
    EXPECT_EQ(err, "");
    EXPECT_EQ(text, "/opt/Orvantis 中文");
}

TEST_F(ClipboardTest, EmptyProcessClipboardReadsAsEmptyText) {
    setenv("PATH", folder.c_str(), 1);
    auto [text, err] = panekit::ReadClipboard();
    EXPECT_EQ(text, "");
    EXPECT_EQ(err, "");
}

TEST_F(ClipboardTest, CopySendsOsc52ToTheTerminalSink) {
    setenv("PATH", folder.c_str(), 1);
    panekit::WriteClipboard("/usr/local/Orvantis");
    // One copy makes one write to the terminal, even though no program was found.
    ASSERT_EQ(capture.Writes().size(), 1u);
    EXPECT_EQ(capture.Writes()[0], std::string("\x1b]52;c;L3Vzci9sb2NhbC9PcnZhbnRpcw==\x07"));

    panekit::SetOsc52Sink(nullptr);  // switched off: nothing is written, copy still works
    panekit::WriteClipboard("x");
    EXPECT_EQ(capture.Writes().size(), 1u);
    EXPECT_EQ(panekit::ReadClipboard().first, "x");
}

TEST_F(ClipboardTest, ToolChoiceFollowsDisplayVariablesAndInstalledPrograms) {
    const std::string bin = folder + "/bin";
    // The bodies are empty because the lookup only has to find these programs; nothing in this
    // test runs them.
    for (const char* name : {"xclip", "xsel", "wl-copy", "wl-paste"}) Script(bin, name, "");
    const std::string xselOnly = folder + "/xsel-only";
    Script(xselOnly, "xsel", "");
    // Only half of the Wayland pair is here. Copying and pasting need both programs, so this
    // folder must not count as Wayland support.
    const std::string halfWayland = folder + "/half-wayland";
    Script(halfWayland, "wl-copy", "");
    Script(halfWayland, "xclip", "");

    struct Case {
        ClipboardEnvironment env;
        std::string tool;  // "" = the in-process clipboard
    };
    const std::vector<Case> cases = {
        {{"", "", bin}, ""},                                // no display at all
        {{":0", "", bin}, "xclip"},                         // X prefers xclip
        {{":0", "", xselOnly}, "xsel"},                     // then xsel
        {{"", "wayland-0", bin}, "wl-clipboard"},           // Wayland
        {{":0", "wayland-0", bin}, "wl-clipboard"},         // Wayland first
        {{":0", "wayland-0", halfWayland}, "xclip"},        // wl-paste missing
        {{"", "wayland-0", halfWayland}, ""},               // and no X display
        {{":0", "", folder + "/missing:" + bin}, "xclip"},  // later PATH entries
        {{":0", "", "relative/bin:" + xselOnly}, "xsel"},   // relative entries skipped
    };
    for (const auto& c : cases) {
        auto tool = panekit::FindClipboardTool(c.env);
        SCOPED_TRACE(c.env.display + "|" + c.env.waylandDisplay + "|" + c.env.searchPath);
        EXPECT_EQ(tool ? tool->name : "", c.tool);
    }

    auto tool = panekit::FindClipboardTool({":0", "", bin});
    ASSERT_TRUE(tool);
    // The commands hold the full path that was found, so running them does not depend on a second
    // PATH search.
    EXPECT_EQ(tool->readCommand,
              (std::vector<std::string>{bin + "/xclip", "-selection", "clipboard", "-o"}));
    EXPECT_EQ(tool->writeCommand,
              (std::vector<std::string>{bin + "/xclip", "-selection", "clipboard", "-i"}));
}

TEST_F(ClipboardTest, RelativePathEntryNeverRunsAProgramFromTheWorkingFolder) {
    Script(folder, "xclip", "");
    // The working folder belongs to the whole process. It is restored straight after the lookup,
    // before a check can fail and before TearDown deletes the folder.
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    // Three spellings that could lead to the working folder: an empty entry, a dot and a relative
    // name. An executable xclip lies there, so accepting the empty entry or the dot would find it.
    auto tool = panekit::FindClipboardTool({":0", "", ":.:bin"});
    fs::current_path(previous);
    EXPECT_FALSE(tool);
}

TEST_F(ClipboardTest, InstalledProgramCarriesTheClipboard) {
    const std::string bin = folder + "/bin";
    InstallFakeXclip(bin);
    // The system folders stay on the path because the fake script calls cat; its own folder comes
    // first so that the fake wins over a real xclip.
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":7", 1);

    EXPECT_EQ(panekit::WriteClipboard("line one\nzwei 中"), "");
    std::ifstream board(folder + "/board");
    std::string stored((std::istreambuf_iterator<char>(board)), {});
    EXPECT_EQ(stored, "line one\nzwei 中");

    // Changing the file behind the library's back shows that a read asks the program and does not
    // return the text remembered from the copy.
    std::ofstream(folder + "/board") << "from another program";
    auto [text, err] = panekit::ReadClipboard();
    EXPECT_EQ(err, "");
    EXPECT_EQ(text, "from another program");
    // Only the copy reached the terminal; the read added no sequence.
    ASSERT_EQ(capture.Writes().size(), 1u);
    EXPECT_EQ(capture.Writes()[0], panekit::Osc52Sequence("line one\nzwei 中"));
}

TEST_F(ClipboardTest, LargeTextPassesThroughTheProgram) {
    const std::string bin = folder + "/bin";
    InstallFakeXclip(bin);
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":7", 1);
    std::string big;
    // The repeating alphabet makes a lost or misplaced piece visible, unless the shift is a
    // multiple of 26. The size is beyond what one pipe or socket transfer usually carries, so both
    // directions must loop.
    for (int i = 0; i < 100000; ++i) big += static_cast<char>('a' + i % 26);
    panekit::WriteClipboard(big);
    EXPECT_EQ(panekit::ReadClipboard().first, big);
}

TEST_F(ClipboardTest, FailingProgramFallsBackToTheProcessClipboard) {
    const std::string bin = folder + "/bin";
    Script(bin, "xclip", "echo 'Error: Can't open display' >&2\nexit 1\n");
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":7", 1);

    // Nothing copied yet: the failed read is an error and an empty text.
    auto [before, beforeErr] = panekit::ReadClipboard();
    EXPECT_EQ(before, "");
    EXPECT_NE(beforeErr, "");

    // The copy succeeds although the program fails, because the text is also kept in the process;
    // the next read returns it without an error.
    EXPECT_EQ(panekit::WriteClipboard("kept here"), "");
    auto [text, err] = panekit::ReadClipboard();
    EXPECT_EQ(err, "");
    EXPECT_EQ(text, "kept here");
}

TEST_F(ClipboardTest, ProgramThatQuitsWithoutReadingDoesNotKillTheProcess) {
    const std::string bin = folder + "/bin";
    Script(bin, "xclip", "exit 0\n");
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":7", 1);
    // The script exits without reading, so the writer meets a closed connection with data still
    // left. An unhandled SIGPIPE would end the whole test process at this point.
    std::string big(1 << 20, 'x');  // more than a socket buffer holds
    EXPECT_EQ(panekit::WriteClipboard(big), "");
}

TEST_F(ClipboardTest, HangingProgramIsKilledAndCountsAsFailed) {
    const std::string bin = folder + "/bin";
    // With exec the sleep replaces the shell, so killing the started process ends the sleep as
    // well and leaves no child behind.
    Script(bin, "xclip", "exec sleep 60\n");
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":7", 1);
    // Shortens the wait for the three calls below, each of which starts the hanging program;
    // TearDown sets the limit back to 2000 ms.
    panekit::SetClipboardToolTimeout(std::chrono::milliseconds(200));

    auto [text, err] = panekit::ReadClipboard();
    EXPECT_EQ(text, "");
    EXPECT_NE(err.find("timed out"), std::string::npos) << err;

    panekit::WriteClipboard("still copied");
    EXPECT_EQ(panekit::ReadClipboard().first, "still copied");
}

}  // namespace
