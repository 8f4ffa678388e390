// What a child process can come to, as the process runner reports it: the answers that
// tests give in place of real programs.
#pragma once

#include <string>

#include "installer/host/process.h"

namespace processresults {

inline ProcessResult ExitedWith(int status, const std::string& output = "") {
    ProcessResult r;
    r.started = true;
    r.exited = true;
    r.exitStatus = status;
    r.output = output;
    return r;
}

inline ProcessResult KilledBy(int signal, const std::string& output = "") {
    ProcessResult r;
    r.started = true;
    r.signaled = true;
    r.termSignal = signal;
    r.output = output;
    return r;
}

inline ProcessResult NotStarted(const std::string& why) {
    ProcessResult r;
    r.error = why;
    return r;
}

// Started, but the wait for its end failed: neither an exit status nor a signal.
inline ProcessResult WaitFailed(const std::string& why) {
    ProcessResult r;
    r.started = true;
    r.error = why;
    return r;
}

}  // namespace processresults
