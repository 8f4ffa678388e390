// A pipe for tests that write to or read from a real descriptor, and a read to its end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/file_descriptor.h"

namespace testsupport {

struct Pipe {
    FileDescriptor in, out;
    Pipe() {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        in.Reset(fds[0]);
        out.Reset(fds[1]);
    }
};

// Everything until the end of the file (for a pipe: until every write end is closed).
inline std::string ReadToEnd(int fd) {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
}

}  // namespace testsupport
