/*
 * Gathers small writes in buffer_ and hands them on in order; written_ plus the buffered bytes is
 * the current archive position. Start must run before the first byte goes out, because Patch adds
 * start_ to turn an archive position into a file offset. Flush must come last, as no destructor
 * writes out what is still buffered.
 */
#include "archive_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_io.h"
#include "base/fs_error.h"

namespace {

// Small headers and files gather into writes of this size; big pieces go straight through.
constexpr size_t BUFFER_LEN = 1u << 20;

}  // namespace

ArchiveOutput::ArchiveOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    buffer_.reserve(BUFFER_LEN);
}

std::string ArchiveOutput::Start() {
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return FsError("seek", path_, errno);
    start_ = static_cast<uint64_t>(at);
    return "";
}

std::string ArchiveOutput::Write(const void* data, size_t n) {
    const char* bytes = static_cast<const char*>(data);
    if (buffer_.size() + n <= BUFFER_LEN) {
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        return "";
    }
    if (std::string err = Flush(); !err.empty()) return err;
    // With 1,000,000 bytes buffered, 100,000 more pass the 1,048,576 limit: the old bytes go out
    // and the new ones start the next buffer.
    if (n < BUFFER_LEN) {
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        return "";
    }
    if (std::string err = WriteAll(fd_, bytes, n, path_); !err.empty()) return err;
    written_ += n;
    return "";
}

std::string ArchiveOutput::Flush() {
    if (buffer_.empty()) return "";
    if (std::string err = WriteAll(fd_, buffer_.data(), buffer_.size(), path_); !err.empty()) {
        return err;
    }
    written_ += buffer_.size();
    buffer_.clear();
    return "";
}

std::string ArchiveOutput::Patch(uint64_t position, const void* data, size_t n) {
    // The bytes to patch may still be buffered, and a later flush would write the old ones over
    // the patch.
    if (std::string err = Flush(); !err.empty()) return err;
    // pwrite leaves the file position alone, so the next flush still appends.
    const ssize_t put = pwrite(fd_, data, n, static_cast<off_t>(start_ + position));
    if (put < 0) return FsError("write", path_, errno);
    if (static_cast<size_t>(put) != n) return "write " + path_ + ": short write";
    return "";
}
