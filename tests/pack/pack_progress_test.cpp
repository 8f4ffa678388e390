// The packer's progress line: its text, and that it reaches a terminal only.
#include "pack_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "support/pseudo_terminal.h"

namespace {

TEST(PackProgress, LineCountsEntriesAndMegabytes) {
    EXPECT_EQ(ProgressLine(0, 9858, 0, 385346390), "packing: 0 of 9858 entries, 0.0 of 385.3 MB");
    EXPECT_EQ(ProgressLine(9858, 9858, 385346390, 385346390),
              "packing: 9858 of 9858 entries, 385.3 of 385.3 MB");
    EXPECT_EQ(ProgressLine(1, 2, 49999, 5000000000ull),
              "packing: 1 of 2 entries, 0.0 of 5000.0 MB");
}

// Everything the master side can read now, without waiting for more.
std::string Drain(int fd) {
    std::string out;
    char buf[4096];
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

TEST(PackProgress, ATerminalGetsOneLineThatRewritesItself) {
    testsupport::PseudoTerminal pty = testsupport::OpenPseudoTerminal();
    const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    {
        TerminalProgress progress(slave);
        progress.Update(1, 3, 10, 30);
        progress.Update(2, 3, 20, 30);  // within a tenth of a second: not shown
        progress.Update(3, 3, 30, 30);
        progress.Finish();
    }
    close(slave);
    // The terminal turns the line feed into a carriage return and a line feed.
    EXPECT_EQ(Drain(pty.master),
              "\rpacking: 1 of 3 entries, 0.0 of 0.0 MB\033[K"
              "\rpacking: 3 of 3 entries, 0.0 of 0.0 MB\033[K\r\n");
    close(pty.master);
}

TEST(PackProgress, APipeGetsNothing) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    {
        TerminalProgress progress(fds[1]);
        progress.Update(1, 1, 5, 5);
        progress.Finish();
    }
    close(fds[1]);
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0);
    close(fds[0]);
}

}  // namespace
