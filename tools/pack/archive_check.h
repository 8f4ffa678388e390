// Reads and checks the central directory of a ZIP archive the way the installer will meet
// it: one archive (ZIP64 where it needs it, no split, no comment, offsets counted from its
// own first byte), stored or deflated entries only, and entry names that stay inside the
// folder they are extracted into, each name once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ArchiveEntry {
    std::string name;
    uint16_t method = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint32_t unixMode = 0;  // 0 when the archive was not made on a Unix system

    bool IsFolder() const { return !name.empty() && name.back() == '/'; }
};

struct ArchiveInfo {
    std::vector<ArchiveEntry> entries;
};

// The product's tools that the installer runs; each must sit at the archive root.
inline constexpr std::array<const char*, 5> COMPANION_TOOLS = {
    "VersionProbe", "SchemaUpdater", "EventJournal", "WatchOrvantis", "OrvantisMan"};

// Checks the archive held in bytes [start, start + length) of fd and lists its entries.
// Error text (without the file name) on the first problem found.
std::string InspectArchive(int fd, const std::string& path, uint64_t start, uint64_t length,
                           ArchiveInfo& info);

// Each companion tool must be a file entry at the root, executable by its owner.
std::string CheckCompanionTools(const ArchiveInfo& info);

// Why an entry name would land outside the extraction folder, or "" when it is fine.
std::string CheckEntryName(const std::string& name);
