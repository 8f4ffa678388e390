// Buffered, positioned output of the archive into a descriptor: positions count from where the
// archive starts (the descriptor's position when it was handed over), and bytes already
// written can be patched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ArchiveOutput {
  public:
    ArchiveOutput(int fd, std::string path);
    std::string Start();  // takes the descriptor's current position as the archive's start

    std::string Write(const void* data, size_t n);
    std::string Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // Overwrites bytes at an archive position written before.
    std::string Patch(uint64_t position, const void* data, size_t n);
    std::string Flush();

    uint64_t Position() const { return written_ + buffer_.size(); }

  private:
    int fd_;
    std::string path_;
    uint64_t start_ = 0;
    uint64_t written_ = 0;  // bytes that have reached the descriptor
    std::vector<char> buffer_;
};
