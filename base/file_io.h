// Reads and writes on file descriptors that finish the job or say why not.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Writes all n bytes, at most 1 MiB a call, going on after short writes; a failed write is an
// error naming path.
std::string WriteAll(int fd, const void* data, size_t n, const std::string& path);

// Reads up to n bytes at offset, retrying short reads; *got receives the count (less than n
// only at the end of the file). A failed read is an error naming path.
std::string PreadFull(int fd, void* data, size_t n, off_t offset, size_t* got,
                      const std::string& path);

// Flushes everything written to the file system that holds path onto its disk (one
// syncfs). An error names path: what was written may not be on the disk.
std::string SyncFileSystem(const std::string& path);

// Creates an empty file at path (mode 0600), or leaves one that is there; never through a
// symbolic link. An error names path.
std::string CreateMarkFile(const std::string& path);

// Flushes the file at path onto the disk (fsync). An error names path.
std::string SyncFile(const std::string& path);
