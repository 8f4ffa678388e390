// Fatal errors: a programming error or an unusable theme ends the program with a fixed
// message. The terminal is given back first, then the message goes to standard error
// and the process ends with status 1.
#pragma once

#include <functional>
#include <string>

namespace panekit {

[[noreturn]] void Fatal(const std::string& message);

// Run before the message is printed; the library installs the terminal restore here.
void SetFatalCleanup(std::function<void()> cleanup);

}  // namespace panekit
