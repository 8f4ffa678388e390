// The installation run: everything after the user pressed OK, on a task of its own, with
// its three recoveries, and the arithmetic of its move progress. It reaches the window only
// through RunView.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "installer/run/installer_ui.h"

// Stands in the destination of a fresh install from just before its move until its tools
// have run: a destination that holds it is a fresh install cut short, which the next run
// completes as a fresh install again, although the database has already been moved in.
inline constexpr const char* FRESH_INSTALL_MARK = ".OrvantisInstalling";

// The progress bar's value after top-level entry i of i_Len was moved: 65 plus 30 times
// the fraction, in single precision and truncated toward zero.
int MoveProgressValue(int64_t i, int64_t i_Len);

// The line logged for a moved entry: "<name> Copy to <destination>".
std::string MoveLogLine(const std::string& str_FileName, const std::string& str_DstPath);

// What a run works with besides the window and the destination.
struct RunContext {
    // The installer package; empty: the installer's own file.
    std::string str_PackagePath;
    // The service registration after a fresh install (SetupInitd, which writes the host's
    // /etc). Error text, empty on success.
    std::function<std::string(InstallerUi& ui, const std::string& str_DstPath)> fun_SetupService;
};

// The real context: the installer's own file and SetupInitd.
RunContext InstallerRunContext();

// One installation run into str_DstPath (the destination as the OK handler took it).
class InstallationRun {
  public:
    InstallationRun(RunView& view, std::string str_DstPath, RunContext context);

    // The run, in the working folder; returns when it ended, after asking the view to quit
    // or after a failure and its recovery.
    void Run();
    // A fresh install failed: controls enabled; the destination removed when the run
    // created it; the temporary files removed.
    void Recover();
    // The product is installed but its service registration failed: only Cancel enabled;
    // the temporary files removed.
    void RecoverSetupService();
    // An upgrade was refused or failed: controls enabled; the temporary files removed.
    void RecoverUpgrade();
    // True once the run has installed the product (it may still be asking the last questions).
    bool Installed() const { return bl_Installed; }

  private:
    void Failed();
    // When the run must stop (StopReason): shows why, recovers as after a failure and
    // returns true. Asked only before the move, which once begun is always completed.
    bool StoppedBeforeMove();
    // The extracted tree onto the disk, then the last chance to stop; true when the move
    // may begin.
    bool ReadyToMove();
    void FreshInstall();
    void Upgrade();
    void MoveProgress(int64_t i, int64_t i_Len, const std::string& str_FileName);

    RunView& ui;
    const std::string str_DstPath;
    const RunContext context;
    // Kind of this run: decided at its start.
    bool bl_NewInstall = false;
    // Whether something existed at the destination before the run created it.
    bool bl_DstExisted = false;
    // A fresh install that completes one cut short: the database already moved in stays.
    bool bl_KeepDatabase = false;
    bool bl_Installed = false;
};

// One run at a time, each on a task of its own.
class RunLauncher {
  public:
    // Unless a run is under way: calls fun_Prepare on the calling task (it returns the
    // destination), then starts InstallationRun on a new task and returns true. While a
    // run is under way (also before it has disabled the OK button) it does nothing and
    // returns false. The view must outlive the run.
    bool Launch(RunView& view, const std::function<std::string()>& fun_Prepare,
                RunContext context);
    // True from an accepted Launch until that run has ended.
    bool UnderWay() const { return bl_RunActive.load(); }

  private:
    std::atomic<bool> bl_RunActive{false};
};
