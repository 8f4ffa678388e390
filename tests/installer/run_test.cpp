// The installation run driven end to end with a recording view: real packages (archives
// written by Python's zipfile, in a fixed entry order), a real working folder and
// destination under a temporary folder, the companion tools and the stop commands answered
// by a recording process runner, and the service registration replaced through the run's
// context (it would write the host's /etc). Every test compares the whole sequence of what
// the run asked of the window and of child processes, in order.
//
// The progress values of the copy, the extraction and the move come from the formulas that
// progress_test.cpp checks at their edges; here they are checked in their place in a run,
// with 95 and 100 that only the run sets.
#include "installer/run/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "installer/host/process.h"
#include "installer/run/globals.h"
#include "package_fixtures.h"
#include "process_results.h"
#include "support/screen.h"

namespace {

using namespace packagetest;
using namespace processresults;
using Calls = std::vector<std::string>;

// Records, in one sequence, every call of the run on the window, as text.
class RecordingView : public RunView {
  public:
    // The answer to the service question and the state of the completion dialog's box.
    int serviceAnswer = NO;
    bool runManagement = false;

    void PutLog(const std::string& str_Msg) override { Add("log " + str_Msg); }
    void PutErrorLog(const std::string& str_Msg) override { Add("log [ERROR]" + str_Msg); }
    void PutWarningLog(const std::string& str_Msg) override { Add("log [WARNING]" + str_Msg); }
    void SetProgress(int value) override { Add("progress " + std::to_string(value)); }
    void ErrorMsgBox(const std::string& str_Msg) override { Add("error box: " + str_Msg); }
    void WarningMsgBox(const std::string& str_Msg) override { Add("warning box: " + str_Msg); }
    int ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn) override {
        Add("question: " + str_Msg + " (default " + std::to_string(i_DefaultBtn) + ")");
        return serviceAnswer;
    }
    void SetRunControlsEnabled(bool bl_OK, bool bl_Cancel, bool bl_Dest, bool bl_Edit) override {
        const auto on = [](bool b) { return b ? "on" : "off"; };
        Add(std::string("controls OK ") + on(bl_OK) + ", Cancel " + on(bl_Cancel) +
            ", Destination " + on(bl_Dest) + ", edit " + on(bl_Edit));
    }
    bool ShowCompleteDialog(bool bl_RunManagement) override {
        Add(std::string("complete dialog") + (bl_RunManagement ? " with" : " without") +
            " the management box");
        return runManagement;
    }
    void Quit() override { Add("quit"); }
    void PauseUi(bool bl_Pause) override { Add(bl_Pause ? "ui paused" : "ui resumed"); }
    // Once a call containing stopAt has been recorded, the run is told to stop, as when the
    // terminal is lost.
    std::string stopAt;
    std::string StopReason() override {
        std::lock_guard lock(mutex);
        return stopping ? StopText : "";
    }
    static constexpr const char* StopText = "the terminal has gone (test)";

    // A child process started by the run (through the recording runner).
    void Ran(const std::string& program, const std::vector<std::string>& args) {
        std::string line = "run " + program;
        for (const std::string& arg : args) line += " " + arg;
        Add(line);
    }

    Calls Recorded() const {
        std::lock_guard lock(mutex);
        return calls;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        calls.clear();
        stopping = false;
    }

  private:
    void Add(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
        if (!stopAt.empty() && call.find(stopAt) != std::string::npos) stopping = true;
    }

    mutable std::mutex mutex;
    Calls calls;
    bool stopping = false;
};

const Calls StopCommands(const std::string& dst) {
    return {"run /etc/init.d/Orvantisd stop", "run " + dst + "/WatchOrvantis -stop"};
}

const std::string AllOff = "controls OK off, Cancel off, Destination off, edit off";
const std::string AllOn = "controls OK on, Cancel on, Destination on, edit on";
const std::string OnlyCancel = "controls OK off, Cancel on, Destination off, edit off";

// The product of the tests: three top-level entries, so the move gives 65, 75 and 85
// whatever order the file system lists them in.
const std::vector<std::pair<std::string, std::string>> Product = {
    {"bin/Orvantis", "server 1.5.2"},
    {"Service/grafana/data/", ""},
    {"Service/grafana/grafana.db", "dashboard template"},
    {"sqlite/Orvantis.db", "empty database"},
};

// What the run records while it copies and extracts a package of the four entries above
// (smaller than one read buffer: the copy shows 10 twice): trunc(i / 4 * 55) + 10 after
// entry i, then 65.
Calls CopyAndExtract() {
    return {"progress 10",
            "progress 10",
            "log Extract: bin/Orvantis",
            "progress 10",
            "log Extract: Service/grafana/data/",
            "progress 23",
            "log Extract: Service/grafana/grafana.db",
            "progress 37",
            "log Extract: sqlite/Orvantis.db",
            "progress 51",
            "progress 65"};
}

class RunTest : public PackageTest {
  protected:
    void SetUp() override {
        InitProcessValues("1.5.2");
        dst = tree.Path("Orvantis");
    }
    void TearDown() override { InitProcessValues("1.5.2"); }

    // A package of the given archive entries, in this order.
    std::string ProductPackage(
        const std::vector<std::pair<std::string, std::string>>& entries = Product,
        bool deflated = true) {
        std::string body = std::string("with zipfile.ZipFile(out, 'w', zipfile.") +
                           (deflated ? "ZIP_DEFLATED" : "ZIP_STORED") + ") as z:\n";
        for (const auto& [name, content] : entries) {
            body += "    z.writestr('" + name + "', '" + content + "')\n";
        }
        return WritePackage(ZipWithPython(body));
    }

    // An installed product at dst: its database, configuration, logs and time-series data.
    void InstalledProduct() {
        Shell("mkdir -p '" + dst + "/sqlite' '" + dst + "/conf' '" + dst + "/Log' '" + dst +
              "/bin' '" + dst + "/Service/grafana/data' '" + dst + "/InfluxDB/data'");
        WriteFile(dst + "/InfluxDB/data/series", "the customer's time series");
        WriteFile(dst + "/sqlite/Orvantis.db", "the customer's data");
        WriteFile(dst + "/conf/app.conf", "port=8443");
        WriteFile(dst + "/bin/Orvantis", "server 1.4.0");
        WriteFile(dst + "/Service/grafana/data/grafana.db", "the customer's dashboards");
    }

    // Runs one installation in the working folder with the package and the given answers
    // of the child processes (by program name; others exit with 0).
    Calls RunWith(const std::string& package, std::map<std::string, ProcessResult> answers = {}) {
        ScopedWorkFolder cwd(work);
        ScopedProcessRunner runner([&](const std::string& program,
                                       const std::vector<std::string>& args,
                                       const ProcessOptions&) {
            view.Ran(program, args);
            const std::string name = program.substr(program.rfind('/') + 1);
            const auto it = answers.find(name);
            return it != answers.end() ? it->second : ExitedWith(0);
        });
        RunContext context;
        context.str_PackagePath = package;
        context.fun_SetupService = [this](InstallerUi& ui, const std::string& str_DstPath) {
            ui.PutLog("(service registration for " + str_DstPath + ")");
            return serviceError;
        };
        InstallationRun(view, dst, context).Run();
        return view.Recorded();
    }

    // The move's lines in the order recorded, each checked to be one of names: "<name>
    // Copy to <dst>" and the value of its position (the listing order is the file
    // system's).
    Calls MoveLines(const Calls& recorded, const std::vector<std::string>& names) {
        Calls lines;
        std::vector<std::string> seen;
        for (const std::string& call : recorded) {
            const std::string suffix = " Copy to " + dst;
            if (call.rfind("log ", 0) != 0 || call.size() < suffix.size() ||
                call.compare(call.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            seen.push_back(call.substr(4, call.size() - 4 - suffix.size()));
        }
        std::vector<std::string> sortedSeen = seen, sortedNames = names;
        std::sort(sortedSeen.begin(), sortedSeen.end());
        std::sort(sortedNames.begin(), sortedNames.end());
        EXPECT_EQ(sortedSeen, sortedNames) << "the top-level entries moved";
        for (size_t i = 0; i < seen.size(); ++i) {
            lines.push_back("log " + seen[i] + " Copy to " + dst);
            lines.push_back("progress " +
                            std::to_string(MoveProgressValue(static_cast<int64_t>(i),
                                                             static_cast<int64_t>(seen.size()))));
        }
        return lines;
    }

    // A fresh install of the product package, up to and with the service question.
    Calls FreshInstallUpToTheServiceQuestion(const Calls& recorded) {
        return Join({StopCommands(dst),
                     {AllOff, "log Create folder: " + dst, "progress 1", "log Extract: ZIP file"},
                     CopyAndExtract(),
                     MoveLines(recorded, {"bin", "Service", "sqlite"}),
                     {"progress 95", "log CopyGrafana DB", "run " + dst + "/EventJournal -iv 1.5.2",
                      "question: Run as Linux service to start ? (default 1)"}});
    }

    static Calls Join(std::initializer_list<Calls> parts) {
        Calls all;
        for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    bool NoTemporaryFiles() const {
        return !Exists(Work("OrvantisTemp")) && !Exists(Work("OrvantisTemp.zip"));
    }

    RecordingView view;
    std::string dst;
    std::string serviceError;
};

// Fresh installs.

TEST_F(RunTest, FreshInstallWithoutServiceEndsWithTheCompletionDialogAndQuits) {
    const std::string package = ProductPackage();
    const Calls recorded = RunWith(package);

    EXPECT_EQ(recorded,
              Join({FreshInstallUpToTheServiceQuestion(recorded),
                    {"progress 100", "complete dialog with the management box", "quit"}}));
    EXPECT_EQ(ReadFile(dst + "/bin/Orvantis"), "server 1.5.2");
    EXPECT_EQ(ReadFile(dst + "/Service/grafana/data/grafana.db"), "dashboard template");
    EXPECT_FALSE(Exists(dst + "/Service/grafana/grafana.db"));
    EXPECT_FALSE(Exists(dst + "/" + FRESH_INSTALL_MARK));
    EXPECT_TRUE(NoTemporaryFiles());
}

// A fresh install killed after it had moved the database in, but not yet everything else:
// its mark tells the next run to complete it as a fresh install, not to keep the half-moved
// configuration as an upgrade would.
TEST_F(RunTest, FreshInstallCutShortIsCompletedAsAFreshInstall) {
    Shell("mkdir -p '" + dst + "/sqlite' '" + dst + "/conf'");
    // Moved in by the run cut short; whatever it holds now is never replaced.
    WriteFile(dst + "/sqlite/Orvantis.db", "written since");
    WriteFile(dst + "/" + FRESH_INSTALL_MARK, "");
    const Calls recorded = RunWith(ProductPackage({{"bin/Orvantis", "server 1.5.2"},
                                                   {"conf/app.conf", "port=443"},
                                                   {"sqlite/Orvantis.db", "empty database"}}));

    EXPECT_EQ(recorded,
              Join({StopCommands(dst),
                    {AllOff, "log Create folder: " + dst, "progress 1", "log Extract: ZIP file",
                     "progress 10", "progress 10", "log Extract: bin/Orvantis", "progress 10",
                     "log Extract: conf/app.conf", "progress 28",
                     "log Extract: sqlite/Orvantis.db", "progress 46", "progress 65"},
                    MoveLines(recorded, {"bin", "conf", "sqlite"}),
                    {"progress 95", "log CopyGrafana DB",
                     "log [WARNING]The dashboard database was not created: open " + dst +
                         "/Service/grafana/grafana.db: No such file or directory",
                     "run " + dst + "/EventJournal -iv 1.5.2",
                     "question: Run as Linux service to start ? (default 1)", "progress 100",
                     "complete dialog with the management box", "quit"}}));
    EXPECT_EQ(ReadFile(dst + "/conf/app.conf"), "port=443");
    EXPECT_EQ(ReadFile(dst + "/sqlite/Orvantis.db"), "written since");
    EXPECT_FALSE(Exists(dst + "/" + FRESH_INSTALL_MARK));
    EXPECT_TRUE(NoTemporaryFiles());
}

// Yes registers the service; a checked management box runs the setup tool after the
// dialog, with the main loop paused only while it runs.
TEST_F(RunTest, FreshInstallWithServiceAndManagementSetup) {
    view.serviceAnswer = YES;
    view.runManagement = true;
    const Calls recorded = RunWith(ProductPackage());

    EXPECT_EQ(recorded,
              Join({FreshInstallUpToTheServiceQuestion(recorded),
                    {"log (service registration for " + dst + ")", "progress 100",
                     "complete dialog with the management box", "log Run Orvantis Management",
                     "ui paused", "run " + dst + "/OrvantisMan -setup", "ui resumed", "quit"}}));
}

// The stop commands of a machine without an earlier installation fail; the run goes on
// as if they had worked. A setup tool that cannot be started is shown, and the installer
// ends all the same.
TEST_F(RunTest, FailedStopCommandsAreIgnoredAndASetupToolThatCannotStartIsShown) {
    view.serviceAnswer = -1;  // the question closed without a button: no registration
    view.runManagement = true;
    const Calls recorded =
        RunWith(ProductPackage(), {{"Orvantisd", NotStarted("no such file")},
                                   {"WatchOrvantis", ExitedWith(127)},
                                   {"EventJournal", ExitedWith(3)},
                                   {"OrvantisMan", NotStarted("Permission denied")}});

    EXPECT_EQ(recorded, Join({FreshInstallUpToTheServiceQuestion(recorded),
                              {"progress 100", "complete dialog with the management box",
                               "log Run Orvantis Management", "ui paused",
                               "run " + dst + "/OrvantisMan -setup", "ui resumed",
                               "error box: Permission denied", "quit"}}));
}

// The product is installed, but its registration failed: only Cancel stays usable, the
// temporary files go, the installed files stay, and the run ends without the dialog.
TEST_F(RunTest, FailedServiceRegistrationLeavesOnlyCancel) {
    view.serviceAnswer = YES;
    serviceError =
        "symlink /etc/init.d/Orvantisd /etc/rc2.d/S20Orvantisd: No such file or directory";
    const Calls recorded = RunWith(ProductPackage());

    EXPECT_EQ(recorded, Join({FreshInstallUpToTheServiceQuestion(recorded),
                              {"log (service registration for " + dst + ")",
                               "error box: " + serviceError, OnlyCancel}}));
    EXPECT_EQ(ReadFile(dst + "/bin/Orvantis"), "server 1.5.2");
    EXPECT_TRUE(NoTemporaryFiles());
}

// Upgrades.

TEST_F(RunTest, UpgradeKeepsTheDataUpgradesTheDatabaseAndAsksNothing) {
    InstalledProduct();
    // The package's own time-series folder beside the kept data.
    const Calls recorded = RunWith(ProductPackage({{"bin/Orvantis", "server 1.5.2"},
                                                   {"InfluxDB/data/shard", "empty shard"},
                                                   {"InfluxDB/influxd", "tsdb 2"}}));

    EXPECT_EQ(
        recorded,
        Join({StopCommands(dst),
              {AllOff, "progress 1", "log Extract: ZIP file", "progress 10", "progress 10",
               "log Extract: bin/Orvantis", "progress 10", "log Extract: InfluxDB/data/shard",
               "progress 28", "log Extract: InfluxDB/influxd", "progress 46", "progress 65",
               "run " + dst + "/VersionProbe 1.5.2"},
              MoveLines(recorded, {"bin", "InfluxDB"}),
              {"progress 95", "log Upgrade DB",
               "run " + dst + "/SchemaUpdater -path " + dst + "/sqlite/Orvantis.db -target 1.5.2",
               "run " + dst + "/EventJournal -nv 1.5.2", "progress 100",
               "complete dialog without the management box", "quit"}}));
    EXPECT_EQ(ReadFile(dst + "/bin/Orvantis"), "server 1.5.2");
    EXPECT_EQ(ReadFile(dst + "/InfluxDB/influxd"), "tsdb 2");
    EXPECT_FALSE(Exists(dst + "/InfluxDB/data/shard"));
    EXPECT_EQ(ReadFile(dst + "/InfluxDB/data/series"), "the customer's time series");
    EXPECT_EQ(ReadFile(dst + "/sqlite/Orvantis.db"), "the customer's data");
    EXPECT_EQ(ReadFile(dst + "/conf/app.conf"), "port=8443");
    EXPECT_EQ(ReadFile(dst + "/Service/grafana/data/grafana.db"), "the customer's dashboards");
    EXPECT_TRUE(NoTemporaryFiles());
}

// The installed VersionProbe says the package is older: a warning, nothing moved, the
// window ready again. A probe that fails otherwise lets the upgrade go on (the tools'
// own tests cover those exit codes).
TEST_F(RunTest, RefusedDowngradeWarnsMovesNothingAndLeavesTheWindowReady) {
    InstalledProduct();
    const Calls recorded = RunWith(ProductPackage(), {{"VersionProbe", ExitedWith(1)}});

    EXPECT_EQ(recorded, Join({StopCommands(dst),
                              {AllOff, "progress 1", "log Extract: ZIP file"},
                              CopyAndExtract(),
                              {"run " + dst + "/VersionProbe 1.5.2",
                               "warning box: Cannot downgrade to previous versions.", AllOn}}));
    EXPECT_EQ(ReadFile(dst + "/bin/Orvantis"), "server 1.4.0");
    EXPECT_EQ(ReadFile(dst + "/sqlite/Orvantis.db"), "the customer's data");
    EXPECT_TRUE(NoTemporaryFiles());
}

// Failures and their recoveries, for a fresh install (Recover: the destination goes when
// the run created it, stays when it was there before) and for an upgrade (RecoverUpgrade:
// the installation stays as it was). In every case the temporary files go and the window
// is ready again.

enum class Fault { BadTrailer, DamagedEntry, FileInTheWay };

struct FailureCase {
    const char* name;
    Fault fault;
    bool upgrade;
    bool dstExisted;  // fresh install into a folder that holds other files
};

TEST_F(RunTest, FailuresAreShownAndRecovered) {
    const std::vector<FailureCase> cases = {
        {"bad trailer, fresh install", Fault::BadTrailer, false, false},
        {"bad trailer, upgrade", Fault::BadTrailer, true, false},
        {"damaged entry, fresh install into an existing folder", Fault::DamagedEntry, false, true},
        {"damaged entry, upgrade", Fault::DamagedEntry, true, false},
        {"file in the way of the move, fresh install", Fault::FileInTheWay, false, true},
        {"file in the way of the move, upgrade", Fault::FileInTheWay, true, false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shell("rm -rf '" + dst + "' '" + work + "' && mkdir '" + work + "'");
        view.Clear();
        if (c.upgrade) InstalledProduct();
        if (c.dstExisted) {
            Shell("mkdir -p '" + dst + "'");
            WriteFile(dst + "/notes.txt", "the admin's notes");
        }
        std::string package;
        Calls failure;
        switch (c.fault) {
            case Fault::BadTrailer:
                package = tree.Path("package");
                WriteFile(package, std::string(2000, 'x') + "00000000abcde\n");
                failure = {"error box: " + package +
                           ": the package trailer \"00000000abcde\" is not 13 decimal digits "
                           "(not an installer package?)"};
                break;
            case Fault::DamagedEntry: {
                package = ProductPackage(Product, false);
                std::string bytes = ReadFile(package);
                // The first entry's stored bytes follow the package's 1000-byte image, the
                // 30-byte local header and the 12-byte name "bin/Orvantis".
                bytes[1000 + 30 + 12] ^= 0x55;
                WriteFile(package, bytes);
                // The entry's check fails: nothing after it is extracted.
                failure = {"progress 10", "progress 10", "log Extract: bin/Orvantis",
                           "error box: entry \"bin/Orvantis\": CRC-32 mismatch, the data is "
                           "corrupt"};
                break;
            }
            case Fault::FileInTheWay:
                package = ProductPackage({{"lib/orvantis.so", "library"}});
                WriteFile(dst + "/lib", "in the way");
                failure = {"progress 10", "progress 10", "log Extract: lib/orvantis.so",
                           "progress 10", "progress 65"};
                if (c.upgrade) failure.push_back("run " + dst + "/VersionProbe 1.5.2");
                failure.push_back("error box: mkdir " + dst + "/lib: Not a directory");
                break;
        }

        const Calls recorded = RunWith(package);

        Calls start = {AllOff};
        if (!c.upgrade) start.push_back("log Create folder: " + dst);
        start.push_back("progress 1");
        start.push_back("log Extract: ZIP file");
        EXPECT_EQ(recorded, Join({StopCommands(dst), start, failure, {AllOn}}));
        EXPECT_TRUE(NoTemporaryFiles());
        if (c.upgrade) {
            EXPECT_EQ(ReadFile(dst + "/bin/Orvantis"), "server 1.4.0");
            EXPECT_EQ(ReadFile(dst + "/sqlite/Orvantis.db"), "the customer's data");
        } else if (c.dstExisted) {
            EXPECT_EQ(ReadFile(dst + "/notes.txt"), "the admin's notes");
            EXPECT_FALSE(Exists(dst + "/" + FRESH_INSTALL_MARK));
        } else {
            EXPECT_FALSE(Exists(dst));
        }
    }
}

// The terminal goes before the move: the run stops at its next step, shows why and
// recovers as after a failure (the destination as it was, the temporary files gone).
TEST_F(RunTest, LostTerminalBeforeTheMoveStopsTheRunAndRecovers) {
    const std::string stopBox = std::string("error box: ") + RecordingView::StopText;
    struct Case {
        const char* name;
        bool upgrade;
        std::string stopAt;
        Calls afterStopCommands;
    };
    const Calls copyAndFirstEntry = {"progress 10", "progress 10", "log Extract: bin/Orvantis",
                                     "progress 10"};
    const std::vector<Case> cases = {
        {"fresh install, once the product was stopped", false, "controls OK off",
         {AllOff, stopBox, AllOn}},
        {"fresh install, once the destination was created", false, "log Create folder",
         {AllOff, "log Create folder: " + dst, stopBox, AllOn}},
        {"upgrade, in the copy", true, "log Extract: ZIP file",
         {AllOff, "progress 1", "log Extract: ZIP file", "progress 10", stopBox, AllOn}},
        {"upgrade, in the extraction", true, "log Extract: bin/Orvantis",
         Join({{AllOff, "progress 1", "log Extract: ZIP file"}, copyAndFirstEntry,
               {stopBox, AllOn}})},
        {"upgrade, after the version check", true, "/VersionProbe ",
         Join({{AllOff, "progress 1", "log Extract: ZIP file"}, CopyAndExtract(),
               {"run " + dst + "/VersionProbe 1.5.2", stopBox, AllOn}})},
    };
    const std::string package = ProductPackage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shell("rm -rf '" + dst + "' '" + work + "' && mkdir '" + work + "'");
        view.Clear();
        if (c.upgrade) InstalledProduct();
        view.stopAt = c.stopAt;

        EXPECT_EQ(RunWith(package), Join({StopCommands(dst), c.afterStopCommands}));
        EXPECT_TRUE(NoTemporaryFiles());
        if (c.upgrade) {
            EXPECT_EQ(ReadFile(dst + "/bin/Orvantis"), "server 1.4.0");
            EXPECT_EQ(ReadFile(dst + "/sqlite/Orvantis.db"), "the customer's data");
        } else {
            EXPECT_FALSE(Exists(dst));
        }
    }
}

// Once the move has begun, the run no longer asks whether to stop: it completes, so that
// the destination is never left half moved.
TEST_F(RunTest, LostTerminalDuringTheMoveLetsTheRunComplete) {
    InstalledProduct();
    view.stopAt = " Copy to ";
    const Calls recorded = RunWith(ProductPackage({{"bin/Orvantis", "server 1.5.2"},
                                                   {"InfluxDB/influxd", "tsdb 2"}}));

    EXPECT_EQ(recorded,
              Join({StopCommands(dst),
                    {AllOff, "progress 1", "log Extract: ZIP file", "progress 10", "progress 10",
                     "log Extract: bin/Orvantis", "progress 10", "log Extract: InfluxDB/influxd",
                     "progress 37", "progress 65", "run " + dst + "/VersionProbe 1.5.2"},
                    MoveLines(recorded, {"bin", "InfluxDB"}),
                    {"progress 95", "log Upgrade DB",
                     "run " + dst + "/SchemaUpdater -path " + dst +
                         "/sqlite/Orvantis.db -target 1.5.2",
                     "run " + dst + "/EventJournal -nv 1.5.2", "progress 100",
                     "complete dialog without the management box", "quit"}}));
    EXPECT_EQ(ReadFile(dst + "/bin/Orvantis"), "server 1.5.2");
    EXPECT_EQ(ReadFile(dst + "/InfluxDB/influxd"), "tsdb 2");
    EXPECT_EQ(ReadFile(dst + "/sqlite/Orvantis.db"), "the customer's data");
    EXPECT_TRUE(NoTemporaryFiles());
}

// Refusals before anything runs or changes: no stop command, the controls untouched.
TEST_F(RunTest, DestinationInsideTheTemporaryFolderIsRefusedBeforeAnythingRuns) {
    const std::string package = ProductPackage();
    Shell("mkdir -p '" + work + "/OrvantisTemp/product'");
    dst = work + "/OrvantisTemp/product";

    EXPECT_EQ(RunWith(package), Calls{"error box: Destination " + dst +
                                      " is within the installer's temporary "
                                      "folder " +
                                      work +
                                      "/OrvantisTemp, which each run overwrites and removes. "
                                      "Choose another folder."});
}

TEST_F(RunTest, UnsafeLeftoverIsRefusedBeforeAnythingRuns) {
    const std::string package = ProductPackage();
    WriteFile(Work("OrvantisTemp.zip"), "an earlier run's archive");
    ASSERT_EQ(chmod(Work("OrvantisTemp.zip").c_str(), 0664), 0);

    EXPECT_EQ(RunWith(package),
              Calls{"error box: Unsafe leftover " + Work("OrvantisTemp.zip") +
                    ": writable by group or others. Remove it, or start the installer in "
                    "another folder."});
    EXPECT_EQ(ReadFile(Work("OrvantisTemp.zip")), "an earlier run's archive");
    EXPECT_FALSE(Exists(dst));
}

// One run at a time: while a run is under way (here still waiting for its first stop
// command), another start is refused without touching anything.
TEST_F(RunTest, SecondLaunchWhileARunIsUnderWayIsRefused) {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool release = false;
    ScopedWorkFolder cwd(work);
    ScopedProcessRunner runner([&](const std::string& program, const std::vector<std::string>& args,
                                   const ProcessOptions&) {
        view.Ran(program, args);
        if (program == "/etc/init.d/Orvantisd") {
            std::unique_lock lock(mutex);
            stopping = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        }
        return ExitedWith(0);
    });
    RunContext context;
    context.str_PackagePath = tree.Path("no-such-package");
    RunLauncher launcher;
    int prepared = 0;
    const auto prepare = [&] {
        ++prepared;
        return dst;
    };

    ASSERT_TRUE(launcher.Launch(view, prepare, context));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return stopping; }));
    }
    EXPECT_TRUE(launcher.UnderWay());
    EXPECT_FALSE(launcher.Launch(view, prepare, context));
    EXPECT_EQ(prepared, 1);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !launcher.UnderWay(); }));

    const Calls oneRun =
        Join({StopCommands(dst),
              {AllOff, "log Create folder: " + dst, "progress 1", "log Extract: ZIP file",
               "error box: open " + tree.Path("no-such-package") + ": No such file or directory",
               AllOn}});
    EXPECT_EQ(view.Recorded(), oneRun);

    // Once it has ended, the next start is taken.
    view.Clear();
    ASSERT_TRUE(launcher.Launch(view, prepare, context));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !launcher.UnderWay(); }));
    EXPECT_EQ(prepared, 2);
    EXPECT_EQ(view.Recorded(), oneRun);
}

// Every entry below root with its kind and, for files, its content, in name order.
std::vector<std::string> TreeListing(const std::string& root) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().string().substr(root.size());
        entries.push_back(entry.is_directory() ? name + "/" : name + ": " + ReadFile(entry.path()));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A destination the move cannot rename into is refused before the run stops the product
// or makes anything: an upgrade that brings new folders leaves the installation as it was.
// Needs the mounts of folder_move_xdev_test.sh (the working folder on its own tmpfs).
class RunOnAnotherFileSystem : public RunTest {};

TEST_F(RunOnAnotherFileSystem, IsRefusedBeforeAnythingChanges) {
    const std::string workMount = EnvText("ORVANTIS_XDEV_WORK"),
                      other = EnvText("ORVANTIS_XDEV_DEST"), roBind = EnvText("ORVANTIS_RO_BIND"),
                      roSource = EnvText("ORVANTIS_RO_BIND_SOURCE");
    if (workMount.empty() || other.empty() || roBind.empty() || roSource.empty()) {
        GTEST_SKIP() << "needs the mounts of folder_move_xdev_test.sh";
    }
    ASSERT_TRUE(work.starts_with(workMount + "/")) << work << " is not under " << workMount;
    const std::string package = ProductPackage({{"bin/Orvantis", "server 1.5.2"},
                                                {"newfolder/inner/tool", "new"},
                                                {"sqlite/Orvantis.db", "template"}});
    struct Case {
        const char* what;
        std::string installedAt, dstPath, error;
    };
    const std::vector<Case> cases = {
        {"another file system", other + "/Orvantis", other + "/Orvantis",
         "Destination " + other + "/Orvantis is on the mount " + other +
             ", the working folder on " + workMount + ". Start the installer from a folder under " +
             other + "."},
        {"a read-only mount", roSource + "/Orvantis", roBind + "/Orvantis",
         "Destination " + roBind + "/Orvantis is on the read-only mount " + roBind +
             ". Make it writable or choose another destination."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dst = c.installedAt;
        InstalledProduct();
        const std::vector<std::string> before = TreeListing(c.dstPath);
        dst = c.dstPath;
        view.Clear();
        EXPECT_EQ(RunWith(package), Calls{"error box: " + c.error});
        EXPECT_EQ(TreeListing(c.dstPath), before);
        EXPECT_FALSE(Exists(work + "/OrvantisTemp"));
        EXPECT_FALSE(Exists(work + "/OrvantisTemp.zip"));
    }
}

}  // namespace
