// The real terminal adapter on a pseudo-terminal of its own: which escape sequences it
// sends for each terminal type, that it refuses only types that cannot show a window, and
// that the environment which child processes inherit is the same after it as before.
//
// Each case runs in a forked child whose controlling terminal is a fresh pseudo-terminal
// (termbox opens /dev/tty); the test reads everything the child sends to it.
#include "panekit/term/termbox_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pseudo_terminal.h"
#include "support/temp_tree.h"

extern char** environ;

namespace {

using panekit::term::MakeTermboxTerminal;

struct PtyRun {
    std::string initError;  // Init's result
    std::string sent;       // every byte the adapter sent to the terminal
    bool environmentKept = false;
    std::string termAfter;  // TERM as a child process would inherit it afterwards
};

std::vector<std::string> EnvironmentNow() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

// In the forked child: takes the terminal, draws one cell and gives it back; reports on
// `report` as "error\nkept-flag\nTERM".
[[noreturn]] void RunAdapterInChild(const char* slave, std::optional<std::string> term,
                                    std::optional<std::string> terminfo, int report) {
    setsid();
    const int tty = open(slave, O_RDWR);  // becomes the controlling terminal
    if (tty < 0) _exit(3);
    if (term) {
        setenv("TERM", term->c_str(), 1);
    } else {
        unsetenv("TERM");
    }
    if (terminfo) setenv("TERMINFO", terminfo->c_str(), 1);

    const std::vector<std::string> before = EnvironmentNow();
    char** const environBefore = environ;
    std::string error;
    {
        auto terminal = MakeTermboxTerminal();
        error = terminal->Init();
        if (error.empty()) {
            terminal->SelectInputMode();
            terminal->SetCell(0, 0, U'A', panekit::ColorWhite, panekit::ColorBlue);
            terminal->Flush();
            terminal->Close();
        }
    }
    const bool kept = environ == environBefore && EnvironmentNow() == before;
    const char* termAfter = std::getenv("TERM");
    const std::string message =
        error + "\n" + (kept ? "1" : "0") + "\n" + (termAfter ? termAfter : "<unset>");
    if (write(report, message.data(), message.size()) < 0) _exit(4);
    close(tty);
    _exit(0);
}

std::string ReadAll(int fd) {
    std::string data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return data;  // end of file, or EIO once the child has closed the terminal
        }
    }
}

PtyRun RunAdapterOnPty(std::optional<std::string> term,
                       std::optional<std::string> terminfo = std::nullopt) {
    PtyRun run;
    const auto [master, slave] = testsupport::OpenPseudoTerminal();
    int report[2];
    EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);

    const pid_t child = fork();
    if (child == 0) {
        close(master);
        close(report[0]);
        RunAdapterInChild(slave.c_str(), term, terminfo, report[1]);
    }
    close(report[1]);
    run.sent = ReadAll(master);
    const std::string message = ReadAll(report[0]);
    close(report[0]);
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    const auto firstBreak = message.find('\n');
    const auto secondBreak = message.find('\n', firstBreak + 1);
    if (firstBreak == std::string::npos || secondBreak == std::string::npos) {
        ADD_FAILURE() << "no report from the child: \"" << message << "\"";
        return run;
    }
    run.initError = message.substr(0, firstBreak);
    run.environmentKept = message.substr(firstBreak + 1, secondBreak - firstBreak - 1) == "1";
    run.termAfter = message.substr(secondBreak + 1);
    return run;
}

bool Sends(const PtyRun& run, std::string_view sequence) {
    return run.sent.find(sequence) != std::string::npos;
}

// Bytes other than printable ASCII, Esc, CR, LF and BS (the cases draw ASCII only): what a
// half-read database entry produces.
std::string StrayBytes(const std::string& sent) {
    std::string stray;
    for (unsigned char c : sent) {
        const bool control = c < 0x20 && c != 0x1b && c != '\r' && c != '\n' && c != '\b';
        if (control || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02x>", c);
            stray += hex;
        }
    }
    if (sent.find("$<") != std::string::npos) stray += " padding \"$<\"";
    return stray;
}

// A compiled terminal database entry (legacy format) for `name` that has the clear-screen
// capability and no other, like a real entry without an alternate screen or keypad mode.
void WriteSparseTerminfoEntry(const std::string& dir, const std::string& name) {
    const std::string names = name + "|entry with clear only";
    const std::string clear = "\x1b[H\x1b[J";
    constexpr int kStrings = 218;  // every string capability termbox looks at
    constexpr int kClear = 5;
    std::vector<std::int16_t> header = {0432,     static_cast<std::int16_t>(names.size() + 1), 0, 0,
                                        kStrings, static_cast<std::int16_t>(clear.size() + 1)};
    std::vector<std::int16_t> offsets(kStrings, -1);
    offsets[kClear] = 0;

    std::string data(reinterpret_cast<const char*>(header.data()), header.size() * 2);
    data += names;
    data += '\0';
    if (data.size() % 2) data += '\0';
    data.append(reinterpret_cast<const char*>(offsets.data()), offsets.size() * 2);
    data += clear;
    data += '\0';

    const std::string folder = dir + "/" + name.substr(0, 1);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << data;
}

constexpr const char* kAlternateScreen = "\x1b[?1049h";
constexpr const char* kMouseReporting = "\x1b[?1000h";
constexpr const char* kKeypadMode = "\x1b[?1h\x1b=";

TEST(TermboxTerminalOnPty, EachTerminalTypeGetsSequencesItSpeaks) {
    struct Case {
        const char* term;
        bool fullSet;  // alternate screen, keypad mode and mouse reporting
    } cases[] = {
        {"xterm-256color", true}, {"putty", true},         {"putty-256color", true},
        {"alacritty", true},      {"tmux-256color", true}, {"no-such-terminal", true},
        {"linux", false},         {"vt100", false},        {"vt102", false},
        {"vt220", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + c.term);
        const PtyRun run = RunAdapterOnPty(c.term);
        EXPECT_EQ(run.initError, "");
        EXPECT_EQ(Sends(run, kAlternateScreen), c.fullSet);
        EXPECT_EQ(Sends(run, kMouseReporting), c.fullSet);
        EXPECT_EQ(Sends(run, kKeypadMode), c.fullSet);
        EXPECT_TRUE(Sends(run, "A")) << "the drawn cell never reached the terminal";
        EXPECT_EQ(StrayBytes(run.sent), "");
        EXPECT_TRUE(run.environmentKept);
        EXPECT_EQ(run.termAfter, c.term);
    }
}

// An entry of the terminal database that lacks capabilities must not turn into stray
// bytes on the terminal: the adapter's built-in sets are used whatever the database holds.
TEST(TermboxTerminalOnPty, SparseDatabaseEntryIsNotUsed) {
    testsupport::TempTree tree;
    for (const char* term : {"vt100", "xterm-256color"}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        WriteSparseTerminfoEntry(tree.Root(), term);
        const PtyRun run = RunAdapterOnPty(term, tree.Root());
        EXPECT_EQ(run.initError, "");
        EXPECT_EQ(StrayBytes(run.sent), "");
        EXPECT_TRUE(run.environmentKept);
    }
}

TEST(TermboxTerminalOnPty, RefusesOnlyTypesThatCannotShowAWindow) {
    struct Case {
        std::optional<std::string> term;
        const char* error;
    } cases[] = {
        {std::nullopt,
         "TERM is not set; set TERM=xterm (or the name of your terminal) and start again"},
        {"", "TERM is not set; set TERM=xterm (or the name of your terminal) and start again"},
        {"dumb",
         "TERM is \"dumb\", which cannot show a window; set TERM=xterm (or the name of your "
         "terminal) and start again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("TERM=" + c.term.value_or("<unset>"));
        const PtyRun run = RunAdapterOnPty(c.term);
        EXPECT_EQ(run.initError, c.error);
        EXPECT_EQ(run.sent, "") << "nothing may reach a terminal that is refused";
        EXPECT_TRUE(run.environmentKept);
    }
}

}  // namespace
