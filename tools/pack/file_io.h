// Small file helpers for the packaging tool: an owned descriptor, whole positioned reads
// and copies between descriptors. Errors are texts naming the file and the reason.
#pragma once

#include <cstdint>
#include <string>

class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Takes ownership of fd, closing the one held before.
    void Reset(int fd);
    // Closes now and reports a failed close (the last chance to hear of a failed write).
    std::string Close(const std::string& path);

  private:
    int fd_ = -1;
};

// Opens path read-only. Error text on failure.
std::string OpenForReading(const std::string& path, FileDescriptor& fd);

std::string FileSize(int fd, const std::string& path, uint64_t& size);

// Reads exactly length bytes at offset; a short file is an error.
std::string ReadAt(int fd, const std::string& path, uint64_t offset, void* buffer, size_t length);

// Appends length bytes of `from`, starting at offset, to `to`.
std::string CopyRange(int from, const std::string& fromPath, uint64_t offset, uint64_t length,
                      int to, const std::string& toPath);

std::string WriteAll(int fd, const std::string& path, const void* data, size_t length);
