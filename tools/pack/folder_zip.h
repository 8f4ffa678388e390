// Zips a product folder into a standalone archive: every folder and file below it (sorted by
// name), folders as entries of their own, deflated file data, and Unix permission bits in
// the external attributes so that extraction gives the tools their execute bits.
#pragma once

#include <string>

// Writes the archive to zipPath. Symbolic links and special files are refused, since the
// installer can only recreate folders and regular files.
std::string ZipFolder(const std::string& folder, const std::string& zipPath);
