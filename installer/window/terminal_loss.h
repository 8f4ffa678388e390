// The installer without its terminal. When the terminal goes (a hangup, the end of its
// input, a read error) or a signal asks the installer to end (SIGHUP, SIGTERM, SIGINT,
// SIGQUIT), the terminal is given back where there still is one and nothing waits for the
// user any more: an idle installer ends at once; a run stops, as after a failure, if it
// has not begun the move, and otherwise completes without asking (No to the service
// question, no management setup); then its log is written beside the package and the
// process ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class TerminalLoss {
  public:
    // Records the loss and wakes every WaitUntil; false when it was recorded before.
    bool Record(const std::string& str_Reason, int i_Signal);
    bool Lost() const { return bl_Lost.load(); }
    // What ended the terminal ("a hangup (SIGHUP)"); empty while it is there.
    std::string Reason() const;
    // The signal that ended it; 0 when the terminal itself went.
    int Signal() const;

    // Waits until fun_Answered() is true or the terminal is lost. fun_Answered is tested
    // under the lock; whoever makes it true calls Wake afterwards.
    void WaitUntil(const std::function<bool()>& fun_Answered);
    void Wake();

    // Only one task ends the process: true for the first caller.
    bool ClaimEnd() { return !bl_Ending.exchange(true); }

  private:
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> bl_Lost{false};
    std::atomic<bool> bl_Ending{false};
    std::string str_Reason;
    int i_Signal = 0;
};

// The installer's one record of the loss.
TerminalLoss& TheTerminalLoss();

// The log file of a run that lost its terminal: beside the package, named after it with
// ".log" appended.
std::string UnattendedLogPath(const std::string& str_PackagePath);

// Writes str_Text to str_Path, replacing an earlier log of the installer's own. Refuses a
// symbolic link, a file that is not a regular one or has other names, and one that another
// user owns. Error text, empty on success.
std::string WriteUnattendedLog(const std::string& str_Path, const std::string& str_Text);
