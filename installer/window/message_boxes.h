// The installer's modal windows over its main window: the error and warning boxes (which
// also log their text), the blocking Yes/No question and the completion dialog.
// All of them are called from the installation run's task, never from the main loop's.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "installer/run/installer_ui.h"

namespace panekit {
class Window;
class CheckBox;
class ConfirmationDialog;
}  // namespace panekit

// Logs "[ERROR]<msg>" to log and shows a red-titled box with one OK button; returns at once.
void ErrorMsgBox(InstallerLog& log, const std::string& str_Msg);
// Logs "[WARNING]<msg>" to log and shows a yellow-titled box with one OK button; returns at
// once.
void WarningMsgBox(InstallerLog& log, const std::string& str_Msg);
// Shows a Yes/No question titled TITLE with the default button i_DefaultBtn; returns at once.
std::shared_ptr<panekit::ConfirmationDialog> ConfirmationMsgBox(const std::string& str_Msg,
                                                                int i_DefaultBtn);
// Asks Yes/No (default button i_DefaultBtn) and waits: YES, NO, or -1 when the dialog was
// closed without a button. Once the terminal is lost nobody can answer: NO, the answer that
// changes least, with *bl_Unanswered set (when given); no question is asked after that.
int ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn,
                        bool* bl_Unanswered = nullptr);

// The dialog that ends a successful run.
class CompleteDialog {
  public:
    std::shared_ptr<panekit::Window> p_View;
    // Set before CreateView: show the "Run Orvantis Management" check box.
    bool bl_RunManagement = false;
    // Set by the OK button (main loop's task) after the window is gone, waited for by
    // GetRunMan (run's task); the dialog may be destroyed as soon as it is seen.
    std::atomic<bool> bl_OKClick{false};
    std::shared_ptr<panekit::CheckBox> p_RunManCheckBox;

    void CreateView();
    // Waits until OK was pressed; true when the check box exists and is checked. False at
    // once when the terminal is lost: nobody will press OK.
    bool GetRunMan();

  private:
    void buildContents();
};
