// The entries of a product folder in the order the archive holds them: depth first, the
// names of each folder sorted bytewise, every folder an entry of its own before its contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackEntry {
    std::string path;   // on disk
    std::string name;   // in the archive; folders end with '/'
    uint32_t mode = 0;  // type and permission bits, as lstat gives them
    int64_t mtime = 0;
    uint64_t size = 0;  // 0 for folders

    bool IsFolder() const { return !name.empty() && name.back() == '/'; }
};

// Lists everything below folder. Symbolic links and special files are refused, since the
// installer can only recreate folders and regular files. Error text, empty on success.
std::string ListFolder(const std::string& folder, std::vector<PackEntry>& entries);
