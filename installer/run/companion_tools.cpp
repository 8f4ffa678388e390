#include "installer/run/companion_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/file_io.h"
#include "base/fs_error.h"
#include "base/path_clean.h"
#include "installer/host/folder_move.h"
#include "installer/host/process.h"
#include "installer/run/globals.h"
#include "installer/run/installer_ui.h"

namespace {

ProcessResult RunTool(const std::string& str_DstPath, const char* tool,
                      const std::vector<std::string>& args) {
    return RunProgram(JoinPath(str_DstPath, tool), args);
}

// Exit status of a tool that ended normally; -1 when a signal ended it; 0 when it could
// not be started or waited for.
int ExitCodeOf(const ProcessResult& result) {
    if (result.exited) return result.exitStatus;
    if (result.signaled) return -1;
    return 0;
}

// Copies source to a name of its own beside dest and renames the copy to dest once it is
// whole: a run killed halfway leaves no cut-short file at dest, which a later run would
// take for the seeded one and keep. A copy left by such a run is written over. A failed
// copy or rename leaves neither name behind.
std::string SeedFile(const std::string& source, const std::string& dest) {
    const std::string partial = dest + ".partial";
    RemoveFile(partial);
    if (std::string err = CopyFile(source, partial); !err.empty()) return err;
    // On the disk before it takes the name that later runs trust.
    if (std::string err = SyncFile(partial); !err.empty()) {
        RemoveFile(partial);
        return err;
    }
    if (rename(partial.c_str(), dest.c_str()) != 0) {
        const int err = errno;
        RemoveFile(partial);
        return FsError("rename", partial, dest, err);
    }
    return "";
}

}  // namespace

bool IsLetter(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool IsDowngrade(InstallerUi& /*ui*/, const std::string& str_DstPath) {
    // A build such as 1.5.2b is compared, upgraded and recorded as 1.5.2.
    if (!VERSION.empty() && IsLetter(VERSION.substr(VERSION.size() - 1))) VERSION.pop_back();
    const int i_ExitCode = ExitCodeOf(RunTool(str_DstPath, "VersionProbe", {VERSION}));
    return i_ExitCode == 1;
}

void UpgradeDB(InstallerUi& ui, const std::string& str_DstPath) {
    ui.PutLog("Upgrade DB");
    RunTool(str_DstPath, "SchemaUpdater",
            {"-path", JoinPath(str_DstPath, "sqlite/Orvantis.db"), "-target", VERSION});
}

void EventJournal(InstallerUi& /*ui*/, const std::string& str_DstPath, const std::string& str_Opt) {
    RunTool(str_DstPath, "EventJournal", {str_Opt, VERSION});
}

void GrafanaDB(InstallerUi& ui, const std::string& str_DstPath) {
    const std::string str_Template = JoinPath(str_DstPath, "Service/grafana/grafana.db");
    const std::string str_Seeded = JoinPath(str_DstPath, "Service/grafana/data/grafana.db");
    if (!IsFileExist(str_Seeded)) {
        ui.PutLog("CopyGrafana DB");
        if (std::string err = SeedFile(str_Template, str_Seeded); !err.empty()) {
            ui.PutWarningLog("The dashboard database was not created: " + err);
        }
    }
    RemoveFile(str_Template);
}

bool RunOrvantisSetup(InstallerUi& ui, const std::string& str_DstPath) {
    ui.PutLog("Run Orvantis Management");
    ui.PauseUi(true);
    const ProcessResult result = RunTool(str_DstPath, "OrvantisMan", {"-setup"});
    ui.PauseUi(false);
    if (!result.started) {
        ui.ErrorMsgBox(result.error);
        return false;
    }
    return true;
}
