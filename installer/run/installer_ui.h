// What the installation reaches of the installer's window, narrowest first: the log (the
// message boxes write to it), what the installation steps need (log, progress bar, message
// boxes), and what the run itself needs besides (the window's controls, the completion
// dialog, the end of the installer). The Installer implements them on its window; tests
// use recorders, so the steps and the run can be tested without a terminal.
//
// Dependencies point one way: the window (installer.cpp) knows the run (run.h) and the
// message boxes (message_boxes.h); those know only these interfaces.
#pragma once

#include <string>

class InstallerLog {
  public:
    virtual ~InstallerLog() = default;
    virtual void PutLog(const std::string& str_Msg) = 0;
    virtual void PutErrorLog(const std::string& str_Msg) = 0;
    virtual void PutWarningLog(const std::string& str_Msg) = 0;
};

class InstallerUi : public InstallerLog {
  public:
    // The progress bar's SetValue (0..100).
    virtual void SetProgress(int value) = 0;
    // Log and show an error or a warning; return at once.
    virtual void ErrorMsgBox(const std::string& str_Msg) = 0;
    virtual void WarningMsgBox(const std::string& str_Msg) = 0;
    // Ask Yes/No and wait: YES, NO, or -1 when closed without a button.
    virtual int ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn) = 0;
    // Why the work must stop now, before it changes the destination (the terminal was lost
    // or the installer was asked to end); empty while it may go on. Long steps ask between
    // their pieces.
    virtual std::string StopReason() { return {}; }
    // Holds the window still while a child has the terminal (nothing is drawn and no key is
    // read), and lets it go on.
    virtual void PauseUi(bool /*bl_Pause*/) {}
};

class RunView : public InstallerUi {
  public:
    // Enables or disables, in this order, the OK button, the Cancel button, the
    // Destination Folder button and the destination edit field.
    virtual void SetRunControlsEnabled(bool bl_OK, bool bl_Cancel, bool bl_Dest,
                                       bool bl_Edit) = 0;
    // Shows the completion dialog (with the "Run Orvantis Management" check box when
    // bl_RunManagement) and waits for its OK; true when the check box was left checked.
    virtual bool ShowCompleteDialog(bool bl_RunManagement) = 0;
    // Ends the installer: the main loop quits.
    virtual void Quit() = 0;
    // Called as the run ends, on its task, before the launcher takes the next run;
    // bl_Installed when it installed the product. A window that has lost its terminal ends
    // the process here.
    virtual void RunEnded(bool /*bl_Installed*/) {}
};
