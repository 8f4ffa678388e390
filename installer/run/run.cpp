#include "installer/run/run.h"

#include <sys/stat.h>

#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/path_clean.h"
#include "installer/host/destination_check.h"
#include "installer/host/filesystem_check.h"
#include "installer/host/folder_move.h"
#include "installer/host/leftover_check.h"
#include "installer/run/companion_tools.h"
#include "installer/run/globals.h"
#include "installer/run/package.h"
#include "installer/run/service.h"

int MoveProgressValue(int64_t i, int64_t i_Len) {
    const float f_Part = static_cast<float>(i) / static_cast<float>(i_Len) * 30.0f;
    return static_cast<int>(std::trunc(f_Part)) + 65;
}

std::string MoveLogLine(const std::string& str_FileName, const std::string& str_DstPath) {
    return str_FileName + " Copy to " + str_DstPath;
}

// The destination is judged before the leftovers (a destination inside the temporary
// folder holds the user's files, not leftovers), and once more when the temporary folder
// surely exists, for a link that leads into it only now. A destination the move cannot
// rename into is refused before the temporary folder is made.
static std::string CheckRunFolders(const std::string& dst) {
    if (std::string err = CheckDestination(dst); !err.empty()) return err;
    if (std::string err = CheckMoveFileSystem(dst); !err.empty()) return err;
    if (std::string err = CheckTemporaryFiles(); !err.empty()) return err;
    return CheckDestination(dst);
}

// Only a mark that is surely there counts: a destination that cannot be examined is judged
// by its database alone.
static bool HasFreshInstallMark(const std::string& dst) {
    struct stat st {};
    return lstat(JoinPath(dst, FRESH_INSTALL_MARK).c_str(), &st) == 0;
}

RunContext InstallerRunContext() {
    RunContext context;
    context.fun_SetupService = SetupInitd;
    return context;
}

InstallationRun::InstallationRun(RunView& view, std::string dst, RunContext ctx)
    : ui(view), str_DstPath(std::move(dst)), context(std::move(ctx)) {}

void InstallationRun::MoveProgress(int64_t i, int64_t i_Len, const std::string& str_FileName) {
    ui.PutLog(MoveLogLine(str_FileName, str_DstPath));
    ui.SetProgress(MoveProgressValue(i, i_Len));
}

void InstallationRun::Run() {
    const std::string& dst = str_DstPath;
    // The terminal went before this run began: it does nothing.
    if (!ui.StopReason().empty()) return;
    // Refused before anything runs or changes, so the window simply stays ready.
    if (std::string err = CheckRunFolders(dst); !err.empty()) {
        ui.ErrorMsgBox(err);
        return;
    }

    StopOrvantis(dst);
    ui.SetRunControlsEnabled(false, false, false, false);
    if (StoppedBeforeMove()) return;

    const bool bl_Database = IsDirectoryExist(JoinPath(dst, "sqlite/Orvantis.db"));
    if (bl_Database && !HasFreshInstallMark(dst)) {
        bl_NewInstall = false;
    } else {
        // A fresh install cut short after its database was moved in keeps that database.
        bl_KeepDatabase = bl_Database;
        // Recover removes the destination only when this run created it.
        bl_DstExisted = IsDirectoryExist(dst);
        ui.PutLog("Create folder: " + dst);
        if (std::string err = CreateFolder(dst); !err.empty()) {
            ui.ErrorMsgBox(err);
            return;
        }
        bl_NewInstall = true;
    }
    if (StoppedBeforeMove()) return;

    ui.SetProgress(1);
    ui.PutLog("Extract: ZIP file");
    EarlyExtraction extraction;
    const std::string err = context.str_PackagePath.empty()
                                ? GetSourceFile(ui, &extraction)
                                : GetSourceFile(ui, context.str_PackagePath, &extraction);
    if (!err.empty()) {
        ui.ErrorMsgBox(err);
        Failed();
        return;
    }
    if (std::string err = Unzip(ui, extraction); !err.empty()) {
        ui.ErrorMsgBox(err);
        Failed();
        return;
    }

    if (bl_NewInstall) {
        FreshInstall();
    } else {
        Upgrade();
    }
}

bool InstallationRun::StoppedBeforeMove() {
    const std::string why = ui.StopReason();
    if (why.empty()) return false;
    ui.ErrorMsgBox(why);
    Failed();
    return true;
}

// Before the renames, as a package manager does: "has been installed" is only said of
// files that are on the disk, and a run cut off by a power failure leaves a whole tree in
// the temporary folder for the next run to complete from.
bool InstallationRun::ReadyToMove() {
    if (StoppedBeforeMove()) return false;
    if (std::string err = SyncFileSystem(TEMP_FOLDER); !err.empty()) {
        ui.ErrorMsgBox(err);
        Failed();
        return false;
    }
    return !StoppedBeforeMove();
}

void InstallationRun::Failed() {
    if (bl_NewInstall) {
        Recover();
    } else {
        RecoverUpgrade();
    }
}

void InstallationRun::FreshInstall() {
    const std::string& dst = str_DstPath;
    const MoveProgressFunc progress = [this](int64_t i, int64_t i_Len,
                                             const std::string& str_FileName) {
        MoveProgress(i, i_Len, str_FileName);
    };
    if (!ReadyToMove()) return;
    const std::string str_Mark = JoinPath(dst, FRESH_INSTALL_MARK);
    if (std::string err = CreateMarkFile(str_Mark); !err.empty()) {
        ui.ErrorMsgBox(err);
        Recover();
        return;
    }
    std::vector<std::string> sli_Keep;
    if (bl_KeepDatabase) sli_Keep.push_back(JoinPath(dst, "sqlite/Orvantis.db"));
    if (std::string err = MoveFolder(TEMP_FOLDER, dst, progress, sli_Keep); !err.empty()) {
        ui.ErrorMsgBox(err);
        Recover();
        return;
    }
    ui.SetProgress(95);
    GrafanaDB(ui, dst);
    EventJournal(ui, dst, "-iv");
    // The installation is whole and recorded: from here on a run is an upgrade.
    RemoveFile(str_Mark);
    if (ui.ConfirmationMsgBox2("Run as Linux service to start ?", 1) == YES) {
        if (std::string err = context.fun_SetupService(ui, dst); !err.empty()) {
            ui.ErrorMsgBox(err);
            RecoverSetupService();
            return;
        }
    }
    ui.SetProgress(100);
    bl_Installed = true;
    if (ui.ShowCompleteDialog(true)) RunOrvantisSetup(ui, dst);
    ui.Quit();
}

void InstallationRun::Upgrade() {
    const std::string& dst = str_DstPath;
    const MoveProgressFunc progress = [this](int64_t i, int64_t i_Len,
                                             const std::string& str_FileName) {
        MoveProgress(i, i_Len, str_FileName);
    };
    if (IsDowngrade(ui, dst)) {
        ui.WarningMsgBox("Cannot downgrade to previous versions.");
        RecoverUpgrade();
        return;
    }
    if (!ReadyToMove()) return;
    std::vector<std::string> sli_ExceptDir;
    for (const auto& str_Sub : UPDRADE_EXCEPT_DIR) sli_ExceptDir.push_back(JoinPath(dst, str_Sub));
    if (std::string err = MoveFolder(TEMP_FOLDER, dst, progress, sli_ExceptDir); !err.empty()) {
        ui.ErrorMsgBox(err);
        RecoverUpgrade();
        return;
    }
    ui.SetProgress(95);
    GrafanaDB(ui, dst);
    UpgradeDB(ui, dst);
    EventJournal(ui, dst, "-nv");
    ui.SetProgress(100);
    bl_Installed = true;
    ui.ShowCompleteDialog(false);
    ui.Quit();
}

static void RemoveTemporaryFiles() {
    RemoveFolder(TEMP_FOLDER);
    RemoveFile(TEMP_ZIP_FILE);
}

void InstallationRun::Recover() {
    ui.SetRunControlsEnabled(true, true, true, true);
    if (!bl_DstExisted) RemoveFolder(str_DstPath);
    RemoveFile(JoinPath(str_DstPath, FRESH_INSTALL_MARK));
    RemoveTemporaryFiles();
}

void InstallationRun::RecoverSetupService() {
    ui.SetRunControlsEnabled(false, true, false, false);
    RemoveTemporaryFiles();
}

void InstallationRun::RecoverUpgrade() {
    ui.SetRunControlsEnabled(true, true, true, true);
    RemoveTemporaryFiles();
}

bool RunLauncher::Launch(RunView& view, const std::function<std::string()>& fun_Prepare,
                         RunContext context) {
    if (bl_RunActive.exchange(true)) return false;
    std::string dst = fun_Prepare();
    std::thread([this, &view, dst = std::move(dst), context = std::move(context)]() mutable {
        InstallationRun run(view, std::move(dst), std::move(context));
        run.Run();
        view.RunEnded(run.Installed());
        bl_RunActive = false;
    }).detach();
    return true;
}
