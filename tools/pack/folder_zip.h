// Zips a product folder into an archive: every folder and file below it (sorted by name),
// folders as entries of their own, and Unix permission bits in the external attributes so
// that extraction gives the tools their execute bits. Files are compressed side by side on
// worker threads and written in the listing's order, so the archive's bytes depend only on
// the folder, never on the number of workers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folder_listing.h"
#include "pack_progress.h"

struct ZipOptions {
    unsigned workers = 1;
    PackProgress* progress = nullptr;  // told after every entry, when given
};

// Writes the archive of the listed entries to fd from its current position on (the archive's
// offsets count from there); length receives the archive's size. Error text, empty on success.
std::string ZipEntries(const std::vector<PackEntry>& entries, int fd, const std::string& path,
                       const ZipOptions& options, uint64_t& length);

// ListFolder, then ZipEntries.
std::string ZipFolder(const std::string& folder, int fd, const std::string& path,
                      const ZipOptions& options, uint64_t& length);
