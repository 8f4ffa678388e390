// Writes that must finish and reads that stop at the end of a file, on real descriptors.
// Short and interrupted writes are scripted through the linker's --wrap=write.
#include "base/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "support/pipe.h"

namespace {

// What the next writes to scriptedFd do: n > 0 writes at most n bytes, 0 writes nothing and
// returns 0, -e fails with errno e.
int scriptedFd = -1;
std::deque<long> writeScript;
// The length of every write asked of scriptedFd.
std::vector<size_t> askedLengths;

}  // namespace

extern "C" ssize_t __real_write(int fd, const void* data, size_t n);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t n) {
    if (fd == scriptedFd) askedLengths.push_back(n);
    if (fd != scriptedFd || writeScript.empty()) return __real_write(fd, data, n);
    const long step = writeScript.front();
    writeScript.pop_front();
    if (step < 0) {
        errno = static_cast<int>(-step);
        return -1;
    }
    return step == 0 ? 0 : __real_write(fd, data, std::min(n, static_cast<size_t>(step)));
}

namespace {

using testsupport::Pipe;
using testsupport::ReadToEnd;

class WriteAllTest : public ::testing::Test {
  protected:
    void TearDown() override {
        scriptedFd = -1;
        writeScript.clear();
        askedLengths.clear();
    }
};

TEST_F(WriteAllTest, GoesOnAfterShortAndInterruptedWrites) {
    Pipe p;
    std::string data(10000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    scriptedFd = p.out.Get();
    writeScript = {3, -EINTR, 1, 5000};
    EXPECT_EQ(WriteAll(p.out.Get(), data.data(), data.size(), "pipe"), "");
    EXPECT_TRUE(writeScript.empty());
    p.out.Reset();
    EXPECT_EQ(ReadToEnd(p.in.Get()), data);
}

TEST_F(WriteAllTest, AWriteOfNothingIsAnError) {
    Pipe p;
    scriptedFd = p.out.Get();
    writeScript = {3, 0};
    EXPECT_EQ(WriteAll(p.out.Get(), "abcdef", 6, "out.bin"), "write out.bin: Input/output error");
    p.out.Reset();
    EXPECT_EQ(ReadToEnd(p.in.Get()), "abc");
}

TEST_F(WriteAllTest, AFailedWriteNamesThePathAndTheReason) {
    Pipe p;
    p.in.Reset();
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    EXPECT_EQ(WriteAll(p.out.Get(), "x", 1, "the pipe"), "write the pipe: Broken pipe");
    sigaction(SIGPIPE, &old, nullptr);
}

// Large writes go in calls of at most 1 MiB (the page cache fills faster that way), and the
// file still receives every byte in order.
TEST_F(WriteAllTest, WritesALargeBufferInPiecesOfAtMostOneMebibyte) {
    char path[] = "/tmp/write_all_XXXXXX";
    FileDescriptor fd(mkstemp(path));
    ASSERT_TRUE(fd.IsOpen());
    unlink(path);
    std::string data((size_t{7} << 19) + 123, '\0');  // 3.5 MiB and a bit
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + i / 4096);
    scriptedFd = fd.Get();
    ASSERT_EQ(WriteAll(fd.Get(), data.data(), data.size(), path), "");
    EXPECT_EQ(askedLengths, (std::vector<size_t>{1 << 20, 1 << 20, 1 << 20, (1 << 19) + 123}));
    std::string back(data.size(), '\0');
    size_t got = 0;
    ASSERT_EQ(PreadFull(fd.Get(), back.data(), back.size(), 0, &got, path), "");
    EXPECT_EQ(got, data.size());
    EXPECT_TRUE(back == data);
}

TEST(PreadFull, CountsWhatThereIsAtTheEndOfTheFile) {
    char path[] = "/tmp/pread_full_XXXXXX";
    FileDescriptor fd(mkstemp(path));
    ASSERT_TRUE(fd.IsOpen());
    unlink(path);
    ASSERT_EQ(WriteAll(fd.Get(), "0123456789", 10, path), "");
    char buf[8] = {};
    size_t got = 99;
    EXPECT_EQ(PreadFull(fd.Get(), buf, sizeof buf, 6, &got, path), "");
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buf, got), "6789");
    EXPECT_EQ(PreadFull(fd.Get(), buf, sizeof buf, 10, &got, path), "");
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(PreadFull(-1, buf, sizeof buf, 0, &got, "nowhere"),
              "read nowhere: Bad file descriptor");
}

TEST(FileDescriptor, CloseReportsAFailedClose) {
    FileDescriptor fd(1000000);
    EXPECT_EQ(fd.Close("x"), "close x: Bad file descriptor");
    EXPECT_FALSE(fd.IsOpen());
    EXPECT_EQ(fd.Close("x"), "");
}

}  // namespace
