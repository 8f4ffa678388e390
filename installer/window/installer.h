// The installer's one window: the destination folder with its chooser, the progress bar,
// the log and the OK and Cancel buttons, and the installation run behind OK.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "installer/run/installer_ui.h"
#include "installer/run/run.h"
#include "panekit/consts.h"

namespace panekit {
class Window;
class ListBox;
class ProgressBar;
class EditField;
class Button;
class ConfirmationDialog;
}  // namespace panekit

// The window implements the run's view of it: every change it makes from the run's task
// goes through the toolkit's locked operations (control locks, AddWindow's builder).
class Installer : public RunView {
  public:
    std::shared_ptr<panekit::Window> p_View;
    std::shared_ptr<panekit::ListBox> p_LogBox;
    std::shared_ptr<panekit::ProgressBar> p_ProgressBar;
    // Written on the main loop's task; a run works on the copy it takes when it starts.
    std::string str_DstPath;
    std::shared_ptr<panekit::EditField> p_EditDest;
    std::shared_ptr<panekit::Button> p_BtnDest;
    std::shared_ptr<panekit::Button> p_BtnOK;
    std::shared_ptr<panekit::Button> p_BtnCancel;

    // Builds the window (once, at start-up).
    void CreateView();
    // The proposed destination: the earlier installation's, else /usr/local/Orvantis, else
    // $HOME/Orvantis.
    std::string InstallPath();

    // Log lines; callable from any task. They raise bl_UiRedraw instead of drawing.
    void PutLog(const std::string& str_Msg) override;
    void PutErrorLog(const std::string& str_Msg) override;
    void PutWarningLog(const std::string& str_Msg) override;
    void SetProgress(int value) override;
    void ErrorMsgBox(const std::string& str_Msg) override;
    void WarningMsgBox(const std::string& str_Msg) override;
    int ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn) override;
    void SetRunControlsEnabled(bool bl_OK, bool bl_Cancel, bool bl_Dest, bool bl_Edit) override;
    bool ShowCompleteDialog(bool bl_RunManagement) override;
    void Quit() override;
    std::string StopReason() override;
    // Raises and lowers bl_UiPause.
    void PauseUi(bool bl_Pause) override;
    void RunEnded(bool bl_Installed) override;

    // The terminal is gone or an ending signal came (toolkit's task): gives the terminal
    // back and ends the process at once when no run is under way; a run under way ends it
    // itself (RunEnded), while this waits.
    void OnTerminalLost(const std::string& str_Reason, int i_Signal);

    // Button handlers (main loop's task); they ignore the click event's contents.
    void OnDestinationFolder(const panekit::Event& ev);
    void OnOK(const panekit::Event& ev);
    void OnCancel(const panekit::Event& ev);

    // True from an accepted OK until that run has ended.
    bool RunUnderWay() const { return runs.UnderWay(); }
    // The destination a run should use (a copy, taken under the lock).
    std::string DstPath() const;
    void SetDstPath(const std::string& str_Path);

  private:
    // The end of a run that lost its terminal: its log beside the package, a word on
    // standard error, status 0 when the product was installed, else 1.
    [[noreturn]] void EndUnattended(bool bl_Installed);
    std::string LogText() const;

    mutable std::mutex dstMutex;
    // The installation run behind OK, one at a time.
    RunLauncher runs;
};

// The one Installer; set by start-up and never replaced.
extern Installer* p_Installer;
