#include "installer/window/message_boxes.h"

#include <atomic>
#include <memory>

#include "installer/run/globals.h"
#include "installer/window/terminal_loss.h"
#include "installer/window/ui_flags.h"
#include "panekit/controls/button.h"
#include "panekit/controls/checkbox.h"
#include "panekit/controls/frame.h"
#include "panekit/controls/label.h"
#include "panekit/core/composer.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/dialogs/dialog.h"

using namespace panekit;

void ErrorMsgBox(InstallerLog& log, const std::string& str_Msg) {
    log.PutErrorLog(str_Msg);
    CreateConfirmationDialog(Title("Error", "<b:red><c:white>"), str_Msg, {"OK"}, 0, &bl_UiRedraw);
}

void WarningMsgBox(InstallerLog& log, const std::string& str_Msg) {
    log.PutWarningLog(str_Msg);
    CreateConfirmationDialog(Title("Warning", "<b:yellow><c:white>"), str_Msg, {"OK"}, 0,
                             &bl_UiRedraw);
}

std::shared_ptr<ConfirmationDialog> ConfirmationMsgBox(const std::string& str_Msg,
                                                       int i_DefaultBtn) {
    return CreateConfirmationDialog(TITLE, str_Msg, {"Yes", "No"}, i_DefaultBtn, &bl_UiRedraw);
}

int ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn, bool* bl_Unanswered) {
    TerminalLoss& loss = TheTerminalLoss();
    if (bl_Unanswered) *bl_Unanswered = false;
    if (!loss.Lost()) {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto dlg = ConfirmationMsgBox(str_Msg, i_DefaultBtn);
        auto fun_DlgCancel = [answered] {
            *answered = true;
            TheTerminalLoss().Wake();
        };
        dlg->OnClose(fun_DlgCancel);
        loss.WaitUntil([&] { return answered->load(); });
        if (*answered) {
            const std::int64_t result = dlg->Result();
            return result == DialogClosed ? -1 : static_cast<int>(result);
        }
    }
    if (bl_Unanswered) *bl_Unanswered = true;
    return NO;
}

void CompleteDialog::CreateView() {
    // Built whole before it goes on the screen; p_View is set before anyone can press OK.
    WindowManager().AddWindow(5, 5, 68, 15, TITLE, [this](const std::shared_ptr<Window>& view) {
        p_View = view;
        buildContents();
    });
    bl_UiRedraw = true;
}

void CompleteDialog::buildContents() {
    p_View->SetPack(Vertical);
    p_View->SetModal(true);
    p_View->SetPaddings(2, 2);
    p_View->SetGaps(0, 1);

    CreateLabel(p_View, 65, 1, NAME + " has been installed on your computer.", Fixed);
    CreateLabel(p_View, 65, 1, "Click Finish to close Setup.", Fixed);
    if (bl_RunManagement) {
        p_RunManCheckBox = CreateCheckBox(p_View, 65, "Run Orvantis Management", Fixed);
        p_RunManCheckBox->SetState(1);
    }
    auto p_BtnFrm = CreateFrame(p_View, 50, 1, BorderNone, Fixed);
    p_BtnFrm->SetPaddings(25, 0);
    auto p_BtnOK = CreateButton(p_BtnFrm, 10, 1, "OK", Fixed);
    // Held weakly: the window owns the button that owns this handler.
    std::weak_ptr<Window> view = p_View;
    p_BtnOK->OnClick([this, view](const Event&) {
        WindowManager().DestroyWindow(view.lock());
        // Last: once the run sees the flag it may destroy this dialog at any moment.
        bl_OKClick = true;
        TheTerminalLoss().Wake();
    });

    ActivateControl(p_View, p_BtnOK);
}

bool CompleteDialog::GetRunMan() {
    TheTerminalLoss().WaitUntil([this] { return bl_OKClick.load(); });
    if (!bl_OKClick) return false;
    return p_RunManCheckBox && p_RunManCheckBox->State() == 1;
}
