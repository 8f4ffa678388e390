// The installer window's part when its terminal is lost or a signal asks it to end: the
// terminal is given back, a run goes on or stops without the window, and its log is kept
// beside the package.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <climits>
#include <cstdio>

#include "installer/run/globals.h"
#include "installer/window/installer.h"
#include "installer/window/terminal_loss.h"
#include "panekit/controls/listbox.h"
#include "panekit/core/panekit2_api.h"

namespace {

void SayOnStandardError(const std::string& str_Line) {
    const std::string text = "Orvantis installer: " + str_Line + "\n";
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

// The installer's own file, as the run reads it.
std::string PackagePath() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) return std::string(path, static_cast<size_t>(n));
    return program_invocation_name ? program_invocation_name : "orvantis-installer";
}

[[noreturn]] void ParkForever() {
    for (;;) pause();
}

}  // namespace

std::string Installer::StopReason() {
    TerminalLoss& loss = TheTerminalLoss();
    if (!loss.Lost()) return {};
    return "The installation was stopped before it changed the destination: " + loss.Reason();
}

void Installer::OnTerminalLost(const std::string& str_Reason, int i_Signal) {
    TerminalLoss& loss = TheTerminalLoss();
    if (!loss.Record(str_Reason, i_Signal)) return;
    panekit::DeinitLibrary();
    if (RunUnderWay()) {
        PutWarningLog("The window is gone: " + str_Reason +
                      ". The installation ends without it.");
        SayOnStandardError("the window is gone (" + str_Reason +
                           "); the installation ends without it and writes its log to " +
                           UnattendedLogPath(PackagePath()));
    }
    // A run under way, or one accepted just now, sees the loss and ends the process once it
    // has ended (RunEnded); one that ended just before the loss was recorded did not see it.
    while (RunUnderWay()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!loss.ClaimEnd()) ParkForever();
    if (i_Signal != 0) {
        // Ends the way the signal would have ended an installer that does not catch it.
        signal(i_Signal, SIG_DFL);
        raise(i_Signal);
    }
    SayOnStandardError(str_Reason + "; nothing was installed");
    _exit(1);
}

void Installer::RunEnded(bool bl_Installed) {
    if (!TheTerminalLoss().Lost()) return;
    if (!TheTerminalLoss().ClaimEnd()) ParkForever();
    EndUnattended(bl_Installed);
}

std::string Installer::LogText() const {
    std::string text = "Orvantis Linux Installer " + VERSION + " lost its window: " +
                       TheTerminalLoss().Reason() + ". What the run did:\n";
    const std::int64_t n = p_LogBox->ItemCount();
    for (std::int64_t i = 0; i < n; ++i) text += p_LogBox->Item(i).first + "\n";
    return text;
}

void Installer::EndUnattended(bool bl_Installed) {
    PutLog(bl_Installed ? NAME + " has been installed on your computer."
                        : std::string("Nothing was installed."));
    const std::string str_LogPath = UnattendedLogPath(PackagePath());
    if (std::string err = WriteUnattendedLog(str_LogPath, LogText()); err.empty()) {
        SayOnStandardError(std::string(bl_Installed ? "installed" : "nothing was installed") +
                           "; the log is in " + str_LogPath);
    } else {
        SayOnStandardError(std::string(bl_Installed ? "installed" : "nothing was installed") +
                           "; the log could not be written: " + err);
    }
    _exit(bl_Installed ? 0 : 1);
}
