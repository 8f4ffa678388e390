#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_descriptor.h"
#include "base/fs_error.h"

namespace {

// The most one write call takes. The kernel sizes the page-cache pages of a file write by the
// length of the call: a call of 2 MiB or more gets 2 MiB pages, and on virtual machines that
// hand free memory back to their host, filling those costs up to ten times as much per byte
// as filling pages of 1 MiB or less.
constexpr size_t WRITE_PIECE = size_t{1} << 20;

}  // namespace

std::string WriteAll(int fd, const void* data, size_t n, const std::string& path) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t put = write(fd, p, std::min(n, WRITE_PIECE));
        if (put < 0) {
            if (errno == EINTR) continue;
            return FsError("write", path, errno);
        }
        if (put == 0) return FsError("write", path, EIO);
        p += put;
        n -= static_cast<size_t>(put);
    }
    return "";
}

std::string PreadFull(int fd, void* data, size_t n, off_t offset, size_t* got,
                      const std::string& path) {
    auto* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = pread(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            *got = done;
            return FsError("read", path, errno);
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    *got = done;
    return "";
}

std::string SyncFileSystem(const std::string& path) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen()) return FsError("open", path, errno);
    if (syncfs(fd.Get()) != 0) return FsError("syncfs", path, errno);
    return "";
}

std::string CreateMarkFile(const std::string& path) {
    FileDescriptor fd(
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) return FsError("create", path, errno);
    return fd.Close(path);
}

std::string SyncFile(const std::string& path) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen()) return FsError("open", path, errno);
    if (fsync(fd.Get()) != 0) return FsError("fsync", path, errno);
    return "";
}
