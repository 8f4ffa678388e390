#include "installer/run.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/path_clean.h"
#include "installer/companion_tools.h"
#include "installer/destination_check.h"
#include "installer/folder_move.h"
#include "installer/globals.h"
#include "installer/leftover_check.h"
#include "installer/message_boxes.h"
#include "installer/package.h"
#include "installer/service.h"
#include "panekit/button.h"
#include "panekit/edit.h"
#include "panekit/panekit2_api.h"

int MoveProgressValue(int64_t i, int64_t i_Len) {
    const float f_Part = static_cast<float>(i) / static_cast<float>(i_Len) * 30.0f;
    return static_cast<int>(std::trunc(f_Part)) + 65;
}

std::string MoveLogLine(const std::string& str_FileName, const std::string& str_DstPath) {
    return str_FileName + " Copy to " + str_DstPath;
}

// The destination is judged before the leftovers (a destination inside the temporary
// folder holds the user's files, not leftovers), and once more when the temporary folder
// surely exists, for a link that leads into it only now.
static std::string CheckRunFolders(const std::string& dst) {
    if (std::string err = CheckDestination(dst); !err.empty()) return err;
    if (std::string err = CheckTemporaryFiles(); !err.empty()) return err;
    return CheckDestination(dst);
}

void Installer::DisableRunControls() {
    p_BtnOK->SetEnabled(false);
    p_BtnCancel->SetEnabled(false);
    p_BtnDest->SetEnabled(false);
    p_EditDest->SetEnabled(false);
    bl_UiRedraw = true;
}

void Installer::SetRunControlsEnabled(bool enabled) {
    p_BtnOK->SetEnabled(enabled);
    p_BtnCancel->SetEnabled(enabled);
    p_BtnDest->SetEnabled(enabled);
    p_EditDest->SetEnabled(enabled);
    bl_UiRedraw = true;
}

void Installer::RemoveTemporaryFiles() {
    RemoveFolder(TEMP_FOLDER);
    RemoveFile(TEMP_ZIP_FILE);
}

void Installer::Run() {
    const std::string dst = DstPath();
    str_RunDst = dst;
    const MoveProgressFunc progress = [this, dst](int64_t i, int64_t i_Len,
                                                  const std::string& str_FileName) {
        PutLog(MoveLogLine(str_FileName, dst));
        SetProgress(MoveProgressValue(i, i_Len));
    };

    // Refused before anything runs or changes, so the window simply stays ready.
    if (std::string err = CheckRunFolders(dst); !err.empty()) {
        ErrorMsgBox(err);
        return;
    }

    StopOrvantis(dst);
    DisableRunControls();

    if (IsDirectoryExist(JoinPath(dst, "sqlite/Orvantis.db"))) {
        bl_NewInstall = false;
    } else {
        // Recover removes the destination only when this run created it.
        bl_DstExisted = IsDirectoryExist(dst);
        PutLog("Create folder: " + dst);
        if (std::string err = CreateFolder(dst); !err.empty()) {
            ErrorMsgBox(err);
            return;
        }
        bl_NewInstall = true;
    }
    const auto failed = [this] {
        if (bl_NewInstall) {
            Recover();
        } else {
            RecoverUpgrade();
        }
    };

    SetProgress(1);
    PutLog("Extract: ZIP file");
    if (std::string err = GetSourceFile(*this); !err.empty()) {
        ErrorMsgBox(err);
        failed();
        return;
    }
    if (std::string err = Unzip(*this); !err.empty()) {
        ErrorMsgBox(err);
        failed();
        return;
    }

    auto p_CompleteDlg = std::make_unique<CompleteDialog>();
    if (bl_NewInstall) {
        if (std::string err = MoveFolder(TEMP_FOLDER, dst, progress, {}); !err.empty()) {
            ErrorMsgBox(err);
            Recover();
            return;
        }
        SetProgress(95);
        GrafanaDB(*this, dst);
        EventJournal(*this, dst, "-iv");
        if (ConfirmationMsgBox2("Run as Linux service to start ?", 1) == YES) {
            if (std::string err = SetupInitd(*this, dst); !err.empty()) {
                ErrorMsgBox(err);
                RecoverSetupService();
                return;
            }
        }
        SetProgress(100);
        p_CompleteDlg->bl_RunManagement = true;
        p_CompleteDlg->CreateView();
        if (p_CompleteDlg->GetRunMan()) RunOrvantisSetup(*this, dst);
    } else {
        if (IsDowngrade(*this, dst)) {
            WarningMsgBox("Cannot downgrade to previous versions.");
            RecoverUpgrade();
            return;
        }
        std::vector<std::string> sli_ExceptDir;
        for (const auto& str_Sub : UPDRADE_EXCEPT_DIR)
            sli_ExceptDir.push_back(JoinPath(dst, str_Sub));
        if (std::string err = MoveFolder(TEMP_FOLDER, dst, progress, sli_ExceptDir); !err.empty()) {
            ErrorMsgBox(err);
            RecoverUpgrade();
            return;
        }
        SetProgress(95);
        GrafanaDB(*this, dst);
        UpgradeDB(*this, dst);
        EventJournal(*this, dst, "-nv");
        SetProgress(100);
        p_CompleteDlg->bl_RunManagement = false;
        p_CompleteDlg->CreateView();
        p_CompleteDlg->GetRunMan();
    }
    panekit::Stop();
}

void Installer::Recover() {
    SetRunControlsEnabled(true);
    if (!bl_DstExisted) RemoveFolder(str_RunDst);
    RemoveTemporaryFiles();
}

void Installer::RecoverSetupService() {
    p_BtnOK->SetEnabled(false);
    p_BtnCancel->SetEnabled(true);
    bl_UiRedraw = true;
    RemoveTemporaryFiles();
}

void Installer::RecoverUpgrade() {
    SetRunControlsEnabled(true);
    RemoveTemporaryFiles();
}
