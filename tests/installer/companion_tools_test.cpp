#include "installer/run/companion_tools.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/run/globals.h"
#include "tool_recorders.h"

namespace {

using namespace processresults;
using tooltest::ReadFile;
using tooltest::RecordedCall;
using tooltest::RecordingRunner;
using tooltest::RecordingUi;
using tooltest::TempFolder;
using tooltest::WriteFile;
using Args = std::vector<std::string>;

class CompanionToolsTest : public testing::Test {
  protected:
    void SetUp() override { savedVersion_ = VERSION; }
    void TearDown() override {
        VERSION = savedVersion_;
    }

    // New for each test, but its logs add up within one, which is why tests with two rounds clear
    // them in between.
    RecordingUi ui;

  private:
    std::string savedVersion_;
};

TEST_F(CompanionToolsTest, CommandLinesOfAnUpgrade) {
    VERSION = "1.5.2";
    // It is never handed to the functions under test; being alive during the calls is enough, so
    // it must be declared before them.
    RecordingRunner runner;

    // The trailing slash must not be doubled: "/opt/Orvantis/" still gives
    // "/opt/Orvantis/VersionProbe".
    IsDowngrade(ui, "/opt/Orvantis/");
    UpgradeDB(ui, "/opt/Orvantis/");
    EventJournal(ui, "/opt/Orvantis/", "-nv");

    // An ASSERT, because the indexing below would run past the end if a call were absent.
    ASSERT_EQ(runner.calls.size(), 3u);
    EXPECT_EQ(runner.calls[0].program, "/opt/Orvantis/VersionProbe");
    EXPECT_EQ(runner.calls[0].args, Args({"1.5.2"}));
    EXPECT_EQ(runner.calls[1].program, "/opt/Orvantis/SchemaUpdater");
    EXPECT_EQ(runner.calls[1].args,
              Args({"-path", "/opt/Orvantis/sqlite/Orvantis.db", "-target", "1.5.2"}));
    EXPECT_EQ(runner.calls[2].program, "/opt/Orvantis/EventJournal");
    EXPECT_EQ(runner.calls[2].args, Args({"-nv", "1.5.2"}));
    for (const RecordedCall& call : runner.calls) {
        EXPECT_FALSE(call.options.searchPath) << call.program;
        EXPECT_FALSE(call.options.captureOutput) << call.program;
    }
    // Only UpgradeDB writes a log entry; the probe and the journal leave none.
    EXPECT_EQ(ui.logs, Args({"Upgrade DB"}));
}

// Paths are tidied but not made absolute: "./inst//Orvantis" loses its "./" and the double slash
// and gives "inst/Orvantis/EventJournal".
TEST_F(CompanionToolsTest, RelativeDestinationGivesPathsRelativeToWorkingFolder) {
    VERSION = "1.5.2";
    RecordingRunner runner;

    EventJournal(ui, "./inst//Orvantis", "-iv");
    RunOrvantisSetup(ui, "inst");

    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[0].program, "inst/Orvantis/EventJournal");
    EXPECT_EQ(runner.calls[0].args, Args({"-iv", "1.5.2"}));
    EXPECT_EQ(runner.calls[1].program, "inst/OrvantisMan");
    EXPECT_EQ(runner.calls[1].args, Args({"-setup"}));
}

TEST_F(CompanionToolsTest, OnlyExitStatusOneIsADowngrade) {
    struct Case {
        const char* what;
        ProcessResult result;
        bool downgrade;
    };
    const std::vector<Case> cases = {
        {"exit 0", ExitedWith(0), false},
        {"exit 1", ExitedWith(1), true},
        {"exit 2", ExitedWith(2), false},
        {"exit 255", ExitedWith(255), false},
        {"killed", KilledBy(9), false},
        {"missing", NotStarted("no such file or directory"), false},
        {"wait failed", WaitFailed("wait failed"), false},
    };
    for (const Case& c : cases) {
        VERSION = "1.5.2";
        RecordingRunner runner;
        runner.answer = [&](const RecordedCall&) { return c.result; };
        EXPECT_EQ(IsDowngrade(ui, "/opt/Orvantis"), c.downgrade) << c.what;
    }
    EXPECT_TRUE(ui.logs.empty());
    EXPECT_TRUE(ui.errorBoxes.empty());
}

TEST_F(CompanionToolsTest, IsDowngradeDropsOneTrailingLetterForTheRestOfTheRun) {
    struct Case {
        std::string version;
        std::string probed;
    };
    const std::vector<Case> cases = {
        {"1.5.2", "1.5.2"},  {"1.5.2b", "1.5.2"},
        {"1.5.2B", "1.5.2"}, {"1.5.2rc", "1.5.2r"},             // one letter only
        {"2.0-1", "2.0-1"},  {"1.5.\xc3\xa9", "1.5.\xc3\xa9"},  // a byte >= 128 is no letter
        {"x", ""},
    };
    for (const Case& c : cases) {
        // Set anew for each case, as IsDowngrade has shortened the value of the case before.
        VERSION = c.version;
        RecordingRunner runner;
        // Has to come first: it stores the shortened version in VERSION, where the next two calls
        // read it. With "1.5.2b" all three tools get "1.5.2".
        IsDowngrade(ui, "/d");
        UpgradeDB(ui, "/d");
        EventJournal(ui, "/d", "-nv");
        ASSERT_EQ(runner.calls.size(), 3u);
        EXPECT_EQ(runner.calls[0].args, Args({c.probed})) << c.version;
        EXPECT_EQ(runner.calls[1].args.back(), c.probed) << c.version;
        EXPECT_EQ(runner.calls[2].args, Args({"-nv", c.probed})) << c.version;
        EXPECT_EQ(VERSION, c.probed);
    }
}

// EventJournal passes VERSION on as it is. Only IsDowngrade drops the letter, and without that
// call "1.5.2b" arrives whole.
TEST_F(CompanionToolsTest, FreshInstallJournalKeepsTheLetter) {
    VERSION = "1.5.2b";
    RecordingRunner runner;
    EventJournal(ui, "/d", "-iv");
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].args, Args({"-iv", "1.5.2b"}));
}

// The empty text passes because no character in it fails. '@', '[', '`' and '{' are the direct
// neighbours of the ranges A-Z and a-z, so a bound that is off by one shows here.
TEST(IsLetterTest, EveryCharacterMustBeAnAsciiLetter) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},       {"a", true},  {"z", true},   {"A", true},         {"Z", true},
        {"abcXYZ", true}, {"1", false}, {"a1", false}, {"@", false},        {"[", false},
        {"`", false},     {"{", false}, {" ", false},  {"\xc3\xa9", false}, {"\xff", false},
    };
    for (const auto& [text, letter] : cases) EXPECT_EQ(IsLetter(text), letter) << text;
}

TEST_F(CompanionToolsTest, SetupRunsWhileTheToolkitIsPaused) {
    RecordingRunner runner;
    bool pausedDuringRun = false;
    runner.answer = [&](const RecordedCall&) {
        pausedDuringRun = ui.paused;
        return ExitedWith(3);  // its status does not matter
    };

    EXPECT_TRUE(RunOrvantisSetup(ui, "/opt/Orvantis"));

    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0].program, "/opt/Orvantis/OrvantisMan");
    EXPECT_EQ(runner.calls[0].args, Args({"-setup"}));
    EXPECT_FALSE(runner.calls[0].options.searchPath);
    EXPECT_FALSE(runner.calls[0].options.captureOutput);
    EXPECT_TRUE(pausedDuringRun);
    EXPECT_FALSE(ui.paused);
    EXPECT_EQ(ui.logs, Args({"Run Orvantis Management"}));
    EXPECT_TRUE(ui.errorBoxes.empty());
}

// Real scripts run by the real runner record their arguments and where their standard
// streams lead: the null device for every tool, the management setup included, whatever
// the installer's own streams are.
TEST_F(CompanionToolsTest, EveryToolGetsTheNullDeviceAsItsStreams) {
    struct Case {
        const char* tool;
        std::function<void(const std::string& dst)> run;
        // "{dst}" stands for the destination, which is known only once the loop has made the
        // temporary folder.
        const char* args;
    };
    const std::vector<Case> cases = {
        {"VersionProbe", [&](const std::string& dst) { IsDowngrade(ui, dst); }, "1.5.2"},
        {"SchemaUpdater", [&](const std::string& dst) { UpgradeDB(ui, dst); },
         "-path {dst}/sqlite/Orvantis.db -target 1.5.2"},
        {"EventJournal", [&](const std::string& dst) { EventJournal(ui, dst, "-iv"); },
         "-iv 1.5.2"},
        {"OrvantisMan", [&](const std::string& dst) { EXPECT_TRUE(RunOrvantisSetup(ui, dst)); },
         "-setup"},
    };
    // $$ is the tool's own shell also inside the command substitutions.
    const std::string script =
        "#!/bin/sh\n"
        "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
        "printf '%s|%s|%s|%s' \"$*\" \"$in\" \"$out\" \"$err\" >\"$0.record\"\n";
    for (const Case& c : cases) {
        TempFolder dst;
        VERSION = "1.5.2";
        WriteFile(dst / c.tool, script, tooltest::EXECUTABLE);

        // The record is read right afterwards, so this also relies on each function waiting for
        // its tool to end.
        c.run(dst.path());

        std::string args = c.args;
        // 5 is the length of "{dst}"; arguments without it stay as they are.
        if (auto at = args.find("{dst}"); at != std::string::npos) args.replace(at, 5, dst.path());
        // $0 is the path the script was started by, so its record lies next to it in the
        // destination.
        EXPECT_EQ(ReadFile(dst / c.tool + ".record"), args + "|/dev/null|/dev/null|/dev/null")
            << c.tool;
    }
    EXPECT_TRUE(ui.errorBoxes.empty());
}

// The real runner against a destination without any tool: nothing is an error of the run
// except the setup tool, whose start failure is shown.
TEST_F(CompanionToolsTest, MissingToolsAreNoErrorExceptTheSetup) {
    TempFolder dst;
    VERSION = "1.5.2";

    EXPECT_FALSE(IsDowngrade(ui, dst.path()));
    UpgradeDB(ui, dst.path());
    EventJournal(ui, dst.path(), "-iv");
    EXPECT_EQ(ui.logs, Args({"Upgrade DB"}));

    EXPECT_FALSE(RunOrvantisSetup(ui, dst.path()));
    EXPECT_FALSE(ui.paused);
    ASSERT_EQ(ui.errorBoxes.size(), 1u);
    EXPECT_NE(ui.errorBoxes[0].find(dst.path() + "/OrvantisMan"), std::string::npos)
        << ui.errorBoxes[0];
    EXPECT_EQ(ui.logs.back(), "[ERROR]" + ui.errorBoxes[0]);
}

// Real scripts run by the real runner: the exit status a shell script gives, and a probe
// that kills itself.
TEST_F(CompanionToolsTest, RealVersionProbeDecides) {
    struct Case {
        const char* body;
        bool downgrade;
    };
    const std::vector<Case> cases = {
        {"[ \"$1\" = 1.5.2 ] && exit 1; exit 0", true},
        {"exit 0", false},
        {"exit 2", false},
        {"kill -KILL $$", false},
    };
    for (const Case& c : cases) {
        TempFolder dst;
        WriteFile(dst / "VersionProbe", std::string("#!/bin/sh\n") + c.body + "\n",
                  tooltest::EXECUTABLE);
        // The first script exits with 1 only if its argument is exactly 1.5.2, so that case also
        // proves the letter is dropped before the probe starts.
        VERSION = "1.5.2a";
        EXPECT_EQ(IsDowngrade(ui, dst.path()), c.downgrade) << c.body;
    }
}

TEST_F(CompanionToolsTest, GrafanaSeedsOnceAndNeverKeepsTheTemplate) {
    TempFolder dst;
    const std::string tmpl = dst / "Service/grafana/grafana.db";
    const std::string seeded = dst / "Service/grafana/data/grafana.db";

    // Fresh install: the template becomes the dashboard database.
    WriteFile(tmpl, "template v2");
    // GrafanaDB does not create this folder itself; without it the seeding fails, as the next test
    // shows.
    std::filesystem::create_directories(dst / "Service/grafana/data");
    GrafanaDB(ui, dst.path());
    EXPECT_EQ(ReadFile(seeded), "template v2");
    EXPECT_FALSE(std::filesystem::exists(tmpl));
    EXPECT_EQ(ui.logs, Args({"CopyGrafana DB"}));

    // Upgrade: the dashboard database stays, the new template goes.
    ui.logs.clear();
    WriteFile(tmpl, "template v3");
    GrafanaDB(ui, dst.path());
    // An existing database wins over a newer template, since it may hold the user's dashboards.
    EXPECT_EQ(ReadFile(seeded), "template v2");
    EXPECT_FALSE(std::filesystem::exists(tmpl));
    EXPECT_TRUE(ui.logs.empty());
}

TEST_F(CompanionToolsTest, GrafanaWithoutDataFolderLeavesNoDatabaseAndNoTemplate) {
    TempFolder dst;
    WriteFile(dst / "Service/grafana/grafana.db", "template");
    GrafanaDB(ui, dst.path());
    EXPECT_FALSE(std::filesystem::exists(dst / "Service/grafana/data/grafana.db"));
    EXPECT_FALSE(std::filesystem::exists(dst / "Service/grafana/grafana.db"));
    EXPECT_EQ(ui.logs,
              Args({"CopyGrafana DB", "[WARNING]The dashboard database was not created: open " +
                                          (dst / "Service/grafana/data/grafana.db.partial") +
                                          ": No such file or directory"}));
    EXPECT_TRUE(ui.errorBoxes.empty());
    EXPECT_TRUE(ui.warningBoxes.empty());
}

// Lowers the limit on the size of written files for its scope; a write beyond it fails
// with EFBIG (its signal ignored meanwhile), as a full disk would fail it.
class ScopedFileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered, because SIGXFSZ by default ends the
    // process instead of letting the write fail.
    explicit ScopedFileSizeLimit(rlim_t bytes) : oldHandler_(signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~ScopedFileSizeLimit() {
        // The limit goes back before the handler, so no write can meet the low limit with the old
        // handler in place.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, at the end of its own life.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool Active() const { return active_; }

  private:
    sighandler_t oldHandler_;
    rlimit saved_{};
    bool active_ = false;
};

TEST_F(CompanionToolsTest, GrafanaSeedCutShortLeavesNoDatabaseAndAWarning) {
    TempFolder dst;
    const std::string tmpl = dst / "Service/grafana/grafana.db";
    const std::string seeded = dst / "Service/grafana/data/grafana.db";
    const std::string templateBytes(1048576, 'g');
    WriteFile(tmpl, templateBytes);
    std::filesystem::create_directories(dst / "Service/grafana/data");
    {
        ScopedFileSizeLimit fullAfter128KiB(131072);
        ASSERT_TRUE(fullAfter128KiB.Active());
        GrafanaDB(ui, dst.path());
    }
    EXPECT_FALSE(std::filesystem::exists(seeded)) << std::filesystem::file_size(seeded);
    EXPECT_FALSE(std::filesystem::exists(seeded + ".partial"));
    EXPECT_FALSE(std::filesystem::exists(tmpl));
    EXPECT_EQ(ui.logs, Args({"CopyGrafana DB",
                             "[WARNING]The dashboard database was not created: "
                             "write " +
                                 seeded + ".partial: File too large"}));

    // The next upgrade brings the template again and seeds the database in full.
    ui.logs.clear();
    WriteFile(tmpl, templateBytes);
    GrafanaDB(ui, dst.path());
    const std::string seededBytes = ReadFile(seeded);
    EXPECT_TRUE(seededBytes == templateBytes) << "seeded " << seededBytes.size() << " bytes";
    EXPECT_EQ(ui.logs, Args({"CopyGrafana DB"}));
}

// An installer killed in the middle of the copy: here the copy's process dies of SIGXFSZ
// at the file size limit, as it would of SIGKILL. Nothing cut short stands at the
// database's name, so the next run seeds it in full and leaves no partial copy.
TEST_F(CompanionToolsTest, GrafanaSeedKilledHalfwayIsSeededAgainByTheNextRun) {
    TempFolder dst;
    const std::string tmpl = dst / "Service/grafana/grafana.db";
    const std::string seeded = dst / "Service/grafana/data/grafana.db";
    const std::string templateBytes(1048576, 'g');
    WriteFile(tmpl, templateBytes);
    std::filesystem::create_directories(dst / "Service/grafana/data");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        const rlimit fullAfter128KiB{131072, 131072};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_FSIZE, &fullAfter128KiB) == 0) GrafanaDB(ui, dst.path());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_FALSE(std::filesystem::exists(seeded)) << std::filesystem::file_size(seeded);
    EXPECT_TRUE(std::filesystem::exists(tmpl));

    GrafanaDB(ui, dst.path());
    const std::string seededBytes = ReadFile(seeded);
    EXPECT_TRUE(seededBytes == templateBytes) << "seeded " << seededBytes.size() << " bytes";
    EXPECT_FALSE(std::filesystem::exists(seeded + ".partial"));
    EXPECT_FALSE(std::filesystem::exists(tmpl));
    EXPECT_EQ(ui.logs, Args({"CopyGrafana DB"}));
}

}  // namespace
