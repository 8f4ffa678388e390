/*
 * Opens, measures, reads and copies files through descriptors, returning an empty string on
 * success and an error text otherwise. CopyRange is built on ReadAt, so a source that ends early
 * is an error there as well.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/file_io.h"
#include "base/fs_error.h"

std::string OpenForReading(const std::string& path, FileDescriptor& fd) {
    const int raw = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0) return FsError("open", path, errno);
    fd.Reset(raw);
    return "";
}

std::string FileSize(int fd, const std::string& path, uint64_t& size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return FsError("stat", path, errno);
    // Other file types, such as pipes and devices, have no dependable st_size.
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    size = static_cast<uint64_t>(st.st_size);
    return "";
}

std::string ReadAt(int fd, const std::string& path, uint64_t offset, void* buffer, size_t length) {
    size_t got = 0;
    if (std::string err = PreadFull(fd, buffer, length, static_cast<off_t>(offset), &got, path);
        !err.empty()) {
        return err;
    }
    // A short count without an error means the file ended, so on success the whole buffer is
    // filled.
    if (got < length) return "read " + path + ": unexpected end of file";
    return "";
}

std::string CopyRange(int from, const std::string& fromPath, uint64_t offset, uint64_t length,
                      int to, const std::string& toPath) {
    std::vector<char> buffer(1 << 20);
    while (length > 0) {
        // Copies at most 1 MiB at a time: 2.5 MiB takes two full chunks and a half one. A length
        // of 0 writes nothing.
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        if (std::string err = ReadAt(from, fromPath, offset, buffer.data(), chunk); !err.empty()) {
            return err;
        }
        if (std::string err = WriteAll(to, buffer.data(), chunk, toPath); !err.empty()) {
            return err;
        }
        offset += chunk;
        length -= chunk;
    }
    return "";
}
