// Small file helpers for the packaging tool: opening, whole positioned reads and copies
// between descriptors. Errors are texts naming the file and the reason.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_descriptor.h"

// Opens path read-only. Error text on failure.
std::string OpenForReading(const std::string& path, FileDescriptor& fd);

std::string FileSize(int fd, const std::string& path, uint64_t& size);

// Reads exactly length bytes at offset; a short file is an error.
std::string ReadAt(int fd, const std::string& path, uint64_t offset, void* buffer, size_t length);

// Appends length bytes of `from`, starting at offset, to `to`.
std::string CopyRange(int from, const std::string& fromPath, uint64_t offset, uint64_t length,
                      int to, const std::string& toPath);
