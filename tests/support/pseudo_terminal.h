// A fresh pseudo-terminal of 80 x 24 for tests that run the real terminal adapter in a
// child whose controlling terminal it becomes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <string>

namespace testsupport {

struct PseudoTerminal {
    int master = -1;
    std::string slave;  // the path the child opens
};

inline PseudoTerminal OpenPseudoTerminal() {
    PseudoTerminal pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(pty.master, 0);
    EXPECT_EQ(grantpt(pty.master), 0);
    EXPECT_EQ(unlockpt(pty.master), 0);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    ioctl(pty.master, TIOCSWINSZ, &size);
    pty.slave = ptsname(pty.master);
    return pty;
}

}  // namespace testsupport
