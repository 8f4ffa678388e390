#include "installer/window/installer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/path_clean.h"
#include "installer/host/folder_move.h"
#include "installer/run/globals.h"
#include "installer/run/run.h"
#include "installer/run/service.h"
#include "installer/window/message_boxes.h"
#include "installer/window/terminal_loss.h"
#include "installer/window/ui_flags.h"
#include "panekit/controls/button.h"
#include "panekit/controls/edit.h"
#include "panekit/controls/frame.h"
#include "panekit/controls/listbox.h"
#include "panekit/controls/progressbar.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/dialogs/dialog.h"
#include "panekit/dialogs/fileselectdlg.h"

using namespace panekit;

Installer* p_Installer = nullptr;

namespace {

bool ReadWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return false;
    *text = out.str();
    return true;
}

}  // namespace

std::string Installer::InstallPath() {
    if (IsFileExist(INIT_SCRIPT_PATH)) {
        std::string script;
        if (ReadWholeFile(INIT_SCRIPT_PATH, &script)) {
            std::string found = InstallPathFromScript(script);
            if (!found.empty()) return found;
        }
    }
    if (IsDirectoryExist("/usr/local")) return "/usr/local/Orvantis";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/Orvantis";
}

void Installer::CreateView() {
    SetDstPath(InstallPath());

    p_View = WindowManager().AddWindow(0, 0, 75, 10, TITLE);
    p_View->SetPack(Vertical);
    p_View->SetPaddings(1, 1);

    auto p_DestFrm = CreateFrame(p_View, 30, 1, BorderNone, Fixed);
    p_DestFrm->SetPack(Horizontal);
    p_DestFrm->SetPaddings(1, 1);
    p_BtnDest = CreateButton(p_DestFrm, 24, 1, "Destination Folder", Fixed);
    p_BtnDest->OnClick([this](const Event& ev) { OnDestinationFolder(ev); });
    auto p_DestFrm2 = CreateFrame(p_DestFrm, 50, 1, BorderNone, Fixed);
    p_DestFrm2->SetPaddings(0, 1);
    p_EditDest = CreateEditField(p_DestFrm2, 50, DstPath(), Fixed);
    p_EditDest->SetEnabled(true);

    auto p_PBFrm = CreateFrame(p_View, 70, 1, BorderNone, Fixed);
    p_PBFrm->SetPaddings(3, 1);
    p_ProgressBar = CreateProgressBar(p_PBFrm, 70, 1, Fixed);
    p_ProgressBar->SetLimits(0, 100);
    p_ProgressBar->SetTitle("{{value}}%");

    p_LogBox = CreateListBox(p_View, 70, 7, Fixed);
    p_LogBox->AddItemMoveDown = true;

    auto p_BtnFrm = CreateFrame(p_View, 30, 1, BorderNone, Fixed);
    p_BtnFrm->SetPack(Horizontal);
    p_BtnFrm->SetPaddings(15, 1);
    p_BtnFrm->SetGaps(15, 0);
    p_BtnOK = CreateButton(p_BtnFrm, 10, 1, "OK", Fixed);
    p_BtnOK->OnClick([this](const Event& ev) { OnOK(ev); });
    p_BtnCancel = CreateButton(p_BtnFrm, 15, 1, "Cancel", Fixed);
    p_BtnCancel->OnClick([this](const Event& ev) { OnCancel(ev); });

    ActivateControl(p_View, p_BtnDest);
    bl_UiRedraw = true;
}

std::string Installer::DstPath() const {
    std::lock_guard lock(dstMutex);
    return str_DstPath;
}

void Installer::SetDstPath(const std::string& str_Path) {
    std::lock_guard lock(dstMutex);
    str_DstPath = str_Path;
}

void Installer::PutLog(const std::string& str_Msg) {
    p_LogBox->AddItem(str_Msg);
    bl_UiRedraw = true;
}

void Installer::PutErrorLog(const std::string& str_Msg) { PutLog("[ERROR]" + str_Msg); }

void Installer::PutWarningLog(const std::string& str_Msg) { PutLog("[WARNING]" + str_Msg); }

void Installer::PauseUi(bool bl_Pause) { bl_UiPause = bl_Pause; }

void Installer::SetProgress(int value) { p_ProgressBar->SetValue(value, &bl_UiRedraw); }

void Installer::ErrorMsgBox(const std::string& str_Msg) { ::ErrorMsgBox(*this, str_Msg); }

void Installer::WarningMsgBox(const std::string& str_Msg) { ::WarningMsgBox(*this, str_Msg); }

int Installer::ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn) {
    bool bl_Unanswered = false;
    const int answer = ::ConfirmationMsgBox2(str_Msg, i_DefaultBtn, &bl_Unanswered);
    // Answered for the user, who is gone: the log says so.
    if (bl_Unanswered) PutLog(str_Msg + " No (answered without the window)");
    return answer;
}

void Installer::SetRunControlsEnabled(bool bl_OK, bool bl_Cancel, bool bl_Dest, bool bl_Edit) {
    p_BtnOK->SetEnabled(bl_OK);
    p_BtnCancel->SetEnabled(bl_Cancel);
    p_BtnDest->SetEnabled(bl_Dest);
    p_EditDest->SetEnabled(bl_Edit);
    bl_UiRedraw = true;
}

bool Installer::ShowCompleteDialog(bool bl_RunManagement) {
    if (TheTerminalLoss().Lost()) return false;
    CompleteDialog p_CompleteDlg;
    p_CompleteDlg.bl_RunManagement = bl_RunManagement;
    p_CompleteDlg.CreateView();
    return p_CompleteDlg.GetRunMan();
}

// Without the terminal the run's end ends the process (RunEnded), once its log is written.
void Installer::Quit() {
    if (!TheTerminalLoss().Lost()) Stop();
}

void Installer::OnDestinationFolder(const Event& /*ev*/) {
    auto dlg = CreateFileSelectDialog(Title("Destination Folder", ""), "*", ParentPath(DstPath()),
                                      true, true, "Selected folder:", "OK", "Select", "Cancel");
    std::weak_ptr<FileSelectDialog> weak = dlg;
    dlg->OnClose([this, weak] {
        auto self = weak.lock();
        if (!self || !self->Selected) return;
        const std::string str_Path = self->FilePath;
        p_EditDest->SetTitle(str_Path);
        PutLog("Selected Folder-> " + str_Path);
        std::string str_Trimmed = str_Path;
        while (!str_Trimmed.empty() && str_Trimmed.back() == '/') str_Trimmed.pop_back();
        SetDstPath(str_Trimmed);
    });
}

void Installer::OnOK(const Event& /*ev*/) {
    // One run at a time, also before the run has disabled this button (while the old
    // product is being stopped).
    runs.Launch(
        *this,
        [this] {
            const std::string str_Path = p_EditDest->Title();
            SetDstPath(str_Path);
            PutLog("Destination Folder-> " + str_Path);
            return str_Path;
        },
        InstallerRunContext());
}

void Installer::OnCancel(const Event& /*ev*/) {
    auto dlg = ConfirmationMsgBox("Are you sure you want to quit " + TITLE, NO);
    std::weak_ptr<ConfirmationDialog> weak = dlg;
    dlg->OnClose([weak] {
        auto self = weak.lock();
        if (self && self->Result() == YES) std::thread([] { Stop(); }).detach();
    });
}
