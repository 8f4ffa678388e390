/*
 * Passes a descriptor from owner to owner, with -1 for none, so that one owner closes it.
 */
#include "base/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

#include "base/fs_error.h"

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

std::string FileDescriptor::Close(const std::string& path) {
    // Released first, so the destructor won't close the same number again, even after a failure.
    const int fd = Release();
    if (fd >= 0 && close(fd) != 0) return FsError("close", path, errno);
    return "";
}
