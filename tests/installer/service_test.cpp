/*
 * Checks the init script as text, as input to the reader that recovers the install path from it,
 * and as a program run by bash. The expected text comes from a fixture file, and the case with an
 * odd destination is derived from that same fixture, so a change to the script's wording means
 * changing the fixture as well. InstallPathFromScript is tested as the inverse of InitScriptText
 * and then on handwritten scripts that mark the edges of its pattern. The bash test writes the
 * generated script to a temporary folder and runs it with "start" and "stop".
 */
#include "installer/run/service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/host/process.h"
#include "tool_recorders.h"

namespace {

using tooltest::ReadFile;
using tooltest::TempFolder;
using tooltest::WriteFile;

// SOURCE_DIR is the root of the source tree, so "tests" is appended to it. Without it, two steps
// up from tests/installer/service_test.cpp already give "tests".
std::string FixturePath(const std::string& name) {
    const char* source = std::getenv("SOURCE_DIR");
    const std::filesystem::path root =
        source != nullptr ? std::filesystem::path(source) / "tests"
                          : std::filesystem::path(__FILE__).parent_path().parent_path();
    return (root / "fixtures" / name).string();
}

std::string ReplaceCdLines(std::string script, const std::string& from, const std::string& to) {
    // Searches from the beginning after each replacement, so it ends only if the new line does not
    // itself contain the old one. The 4 added to the length covers "cd " and the line feed.
    for (size_t pos; (pos = script.find("cd " + from + "\n")) != std::string::npos;) {
        script.replace(pos, from.size() + 4, "cd " + to + "\n");
    }
    return script;
}

TEST(InitScriptTest, OrdinaryDestinationGivesTheFixedScript) {
    const std::string expected = ReadFile(FixturePath("Orvantisd-usr-local"));
    // ReadFile gives empty text for a file it cannot open, so a missing fixture is reported here
    // and not as a puzzling difference below.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(InitScriptText("/usr/local/Orvantis"), expected);
}

TEST(InitScriptTest, OddDestinationIsOneQuotedWordOnBothCdLines) {
    const std::string ordinary = ReadFile(FixturePath("Orvantisd-usr-local"));
    // Unescaped, the new word is '/opt/Jo'\''s Orvantis': close the quotes, add an escaped quote,
    // open them again.
    const std::string expected =
        ReplaceCdLines(ordinary, "/usr/local/Orvantis", "'/opt/Jo'\\''s Orvantis'");
    EXPECT_EQ(InitScriptText("/opt/Jo's Orvantis"), expected);
}

TEST(InitScriptTest, ShellWordQuotesOnlyWhatNeedsIt) {
    // Empty text must become '' or the word would vanish from the command. Two quotes become
    // ''\'''\''': an opening quote, '\'' for each of the two, and a closing quote.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/local/Orvantis", "/usr/local/Orvantis"},
        {"/opt/a-b_c.d+e,f:g@h%i/9", "/opt/a-b_c.d+e,f:g@h%i/9"},
        {"relative/dir", "relative/dir"},
        {"", "''"},
        {"/opt/My Dir", "'/opt/My Dir'"},
        {"/opt/it's", "'/opt/it'\\''s'"},
        {"''", "''\\'''\\'''"},
        {"/opt/$(reboot)", "'/opt/$(reboot)'"},
        {"/opt/`id`;x&y|z", "'/opt/`id`;x&y|z'"},
        {"~/x", "'~/x'"},
        {"/opt/a\nb", "'/opt/a\nb'"},
        {"/opt/\xc3\xa9t\xc3\xa9", "'/opt/\xc3\xa9t\xc3\xa9'"},
    };
    for (const auto& [text, word] : cases) EXPECT_EQ(ShellWord(text), word) << text;
}

TEST(InstallPathFromScriptTest, ReadsWhatTheScriptWriterWrote) {
    const std::vector<std::string> destinations = {
        "/usr/local/Orvantis",
        "/opt/Orvantis",
        "relative/x",
        "/opt/My Dir",
        "/opt/it's",
        "/opt/cd /x",
        "/opt/$(reboot)",
        "/opt/a\nb",
        "/opt/tab\there",
        "/opt/end'",
        "'",
        "/opt/\xc3\xa9t\xc3\xa9",
    };
    // The hard ones are "/opt/cd /x", whose name contains what looks like a cd line, and
    // "/opt/a\nb", whose quoted word runs over two lines.
    for (const std::string& dst : destinations) {
        EXPECT_EQ(InstallPathFromScript(InitScriptText(dst)), dst) << dst;
    }
}

TEST(InstallPathFromScriptTest, ReadsTheFirstCdLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"        cd /opt/Orvantis\n", "/opt/Orvantis"},
        {"cd\t/x\n", "/x"},
        {"cd\n/x\n", "/x"},
        {"abcd /x\n", "/x"},  // the pattern is not anchored to a line start
        {"cd /first\ncd /second\n", "/first"},
        {"cd /opt/My Dir\ncd /second\n", "/second"},  // an unquoted blank never matches
        {"cd '/opt/My Dir'\n", "/opt/My Dir"},
        {"cd 'unterminated\n", "'unterminated"},
        {"cd 'a'b\n", "'a'b"},  // not one quoted word: read as a bare word
        {"cd /x", ""},          // no line feed after it
        {"cd  /x\n", ""},       // two blanks
        {"echo cd\n", ""},
        {"", ""},
    };
    for (const auto& [script, path] : cases) {
        EXPECT_EQ(InstallPathFromScript(script), path) << script;
    }
}

// The script as a real bash runs it: the "cd" line must reach the very folder, whatever
// its name, and nothing in the name may run as a command.
TEST(InitScriptTest, BashChangesIntoAnyDestination) {
    const std::vector<std::string> names = {
        "plain",  "My Dir",    "it's",      "$(touch PWNED)", "`touch PWNED`",
        "a;b&c",  "new\nline", "star*?[x]", "~tilde",         "quote\"d",
        "back\\", "tab\tx",    "%:@,+-_.",  "-dash",          "\xc3\xa9t\xc3\xa9",
    };
    for (const std::string& name : names) {
        TempFolder tmp;
        const std::string dst = tmp / name;
        const std::string record = tmp / "record";
        // WriteFile creates the parent folder, so this also makes dst. The small script appends
        // its working folder and first argument to the record, whose path is unquoted there and so
        // relies on a plain temporary folder name.
        WriteFile(dst + "/WatchOrvantis",
                  "#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$1\" >> " + record + "\n",
                  tooltest::EXECUTABLE);
        const std::string script = tmp / "Orvantisd";
        WriteFile(script, InitScriptText(dst), tooltest::EXECUTABLE);

        ProcessOptions capture;
        capture.captureOutput = true;
        const ProcessResult start = RunProcess("/bin/bash", {script, "start"}, capture);
        const ProcessResult stop = RunProcess("/bin/bash", {script, "stop"}, capture);

        EXPECT_TRUE(start.Succeeded()) << name;
        EXPECT_EQ(start.output, "Starting Orvantisd\n") << name;
        EXPECT_TRUE(stop.Succeeded()) << name;
        EXPECT_EQ(stop.output, "Stopping Orvantisd\n") << name;
        EXPECT_EQ(ReadFile(record), dst + "|-start\n" + dst + "|-stop\n") << name;
        // The name is relative, so it is looked up in the test's own working folder, not in dst.
        EXPECT_FALSE(std::filesystem::exists("PWNED")) << name;
    }
}

}  // namespace
