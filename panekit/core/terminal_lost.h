// The end of the terminal, as the application hears of it when it asked to
// (OnTerminalLost in panekit2_api.h): the terminal has gone or failed, or a signal that
// ends a terminal program (SIGHUP, SIGTERM, SIGINT, SIGQUIT) came.
#pragma once

#include <string>

namespace panekit {

// Hands the loss to the application's handler on a task of its own; only the first loss
// is handed on, later ones are dropped. False when no handler is set: the caller then ends
// the program as it would without one.
bool reportTerminalLost(const std::string& reason, int signal);

// How a report names an ending signal ("a hangup (SIGHUP)").
std::string endingSignalReason(int signal);

}  // namespace panekit
