#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string SystemError(const std::string& op, const std::string& path, int err) {
    return op + " " + path + ": " + std::strerror(err);
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
}

void FileDescriptor::Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

std::string FileDescriptor::Close(const std::string& path) {
    if (fd_ < 0) return "";
    const int rc = close(fd_);
    fd_ = -1;
    return rc == 0 ? "" : SystemError("close", path, errno);
}

std::string OpenForReading(const std::string& path, FileDescriptor& fd) {
    const int raw = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0) return SystemError("open", path, errno);
    fd.Reset(raw);
    return "";
}

std::string FileSize(int fd, const std::string& path, uint64_t& size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return SystemError("stat", path, errno);
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    size = static_cast<uint64_t>(st.st_size);
    return "";
}

std::string ReadAt(int fd, const std::string& path, uint64_t offset, void* buffer, size_t length) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SystemError("read", path, errno);
        if (n == 0) return "read " + path + ": unexpected end of file";
        done += static_cast<size_t>(n);
    }
    return "";
}

std::string WriteAll(int fd, const std::string& path, const void* data, size_t length) {
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, in + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SystemError("write", path, errno);
        done += static_cast<size_t>(n);
    }
    return "";
}

std::string CopyRange(int from, const std::string& fromPath, uint64_t offset, uint64_t length,
                      int to, const std::string& toPath) {
    std::vector<char> buffer(1 << 20);
    while (length > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        if (std::string err = ReadAt(from, fromPath, offset, buffer.data(), chunk); !err.empty()) {
            return err;
        }
        if (std::string err = WriteAll(to, toPath, buffer.data(), chunk); !err.empty()) {
            return err;
        }
        offset += chunk;
        length -= chunk;
    }
    return "";
}
