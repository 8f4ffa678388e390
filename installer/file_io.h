// Small wrappers over file descriptors: ownership, and reads and writes that finish the job
// or say why not.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Owns a file descriptor and closes it.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();
    void Reset(int fd = -1);
    // Closes now and reports the error text of a failed close (empty on success).
    std::string Close(const std::string& path);

  private:
    int fd_ = -1;
};

// Writes all n bytes; a failed or short write is an error naming path.
std::string WriteAll(int fd, const void* data, size_t n, const std::string& path);

// Reads up to n bytes at offset, retrying short reads; *got receives the count (less than n
// only at the end of the file). A failed read is an error naming path.
std::string PreadFull(int fd, void* data, size_t n, off_t offset, size_t* got,
                      const std::string& path);
