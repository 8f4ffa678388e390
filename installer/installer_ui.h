// What the installation steps need of the installer's window: log lines, the progress
// bar and the message boxes. The Installer implements it; tests use a recorder, so the
// engine can be tested without a terminal.
#pragma once

#include <string>

class InstallerUi {
public:
    virtual ~InstallerUi() = default;
    virtual void PutLog(const std::string& str_Msg) = 0;
    virtual void PutErrorLog(const std::string& str_Msg) = 0;
    virtual void PutWarningLog(const std::string& str_Msg) = 0;
    // The progress bar's SetValue (0..100).
    virtual void SetProgress(int value) = 0;
    // Log and show an error or a warning; return at once.
    virtual void ErrorMsgBox(const std::string& str_Msg) = 0;
    virtual void WarningMsgBox(const std::string& str_Msg) = 0;
    // Ask Yes/No and wait: YES, NO, or -1 when closed without a button.
    virtual int ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn) = 0;
};
