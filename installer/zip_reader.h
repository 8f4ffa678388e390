// Reads a ZIP archive's central directory through minizip and locates each entry's data,
// so that the data can be read and inflated elsewhere, by several workers at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    uint16_t method = 0;  // 0 stored, 8 deflate
    uint16_t flags = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    // Where the entry's data starts: known outright, or found by reading its local header.
    bool dataOffsetKnown = false;
    uint64_t dataOffset = 0;
    uint64_t headerOffset = 0;
    // How many bytes to read at headerOffset to take in the local header at one go.
    uint32_t headerReadHint = 0;
    bool isFolder = false;
    mode_t mode = 0;  // permission bits to create the entry with (before the creation mask)
    // Why the entry's local header could not be located; the entry is then unusable.
    std::string openError;

    bool IsEncrypted() const { return (flags & 1) != 0; }
};

// Opens the archive at path, reads every entry of its central directory (in order) and
// closes it again. The end record may be followed by extra bytes (the installer's trailer).
// Returns an error text (empty on success); on success *entries holds the entries.
std::string ReadZipDirectory(const std::string& path, std::vector<ZipEntry>* entries);

// Permission bits to create an entry with. Files: the Unix bits of the external attributes
// when the entry was made on a Unix system and recorded them, else 0644. Folders: 0777 when
// made on Unix (like the folders created on demand), else 0755.
mode_t EntryMode(uint16_t versionMadeBy, uint32_t externalAttrs, bool isFolder);

// True when the entry describes a folder: a trailing slash, or a folder type in its
// Unix mode or its MS-DOS attributes.
bool IsFolderEntry(const std::string& name, uint16_t versionMadeBy, uint32_t externalAttrs);

// Checks the local header at the start of bytes (n of them, at least 30 needed) and gives
// its length, i.e. where the entry's data begins relative to the header.
std::string ParseLocalHeader(const uint8_t* bytes, size_t n, uint64_t* headerLen);
inline constexpr size_t LOCAL_HEADER_FIXED_LEN = 30;
