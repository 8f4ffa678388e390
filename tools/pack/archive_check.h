// Checks a ZIP archive before it is packed, on what the installer's own reader makes of it
// and by the installer's own rules, and lists its entries as the installer will create them.
// A package needs more than the installer refuses: one archive (ZIP64 where it needs it, no
// split, no comment, offsets counted from its own first byte, its end record last), each
// path once, and the companion tools at its root, executable by their owner.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/engine/zip_reader.h"

struct ArchiveEntry {
    ZipEntry zip;
    std::string path;  // where the installer creates it, relative to its extraction folder
};

struct ArchiveInfo {
    std::vector<ArchiveEntry> entries;
};

// The product's tools that the installer runs; each must sit at the archive root.
inline constexpr std::array<const char*, 5> COMPANION_TOOLS = {
    "VersionProbe", "SchemaUpdater", "EventJournal", "WatchOrvantis", "OrvantisMan"};

// Checks the archive held in bytes [start, start + length) of the file at path (fd is open
// on it) and lists its entries. Error text (without the file name) on the first problem found.
std::string InspectArchive(int fd, const std::string& path, uint64_t start, uint64_t length,
                           ArchiveInfo& info);

// Each companion tool must be a file entry at the root, executable by its owner.
std::string CheckCompanionTools(const ArchiveInfo& info);
