/*
 * Reads a folder through POSIX calls and prepares its entries for display. DetectStartPath finds a
 * folder to begin with, ReadFolder collects names and kinds, SortFolderEntries orders them, and
 * FileFitsMask and EntryListText decide which are shown and how. The functions share no state, and
 * ReadFolder reports failure as a text that is empty on success.
 */
#include "panekit/dialogs/folder_listing.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/path_clean.h"

namespace panekit {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder and a broken link does
// not.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool canStat(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Checks what fnmatch would silently take literally: an unclosed "[" class or a "\"
// with nothing after it.
bool wellFormedMask(const std::string& mask) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\') {
            if (++i >= mask.size()) return false;
        } else if (mask[i] == '[') {
            std::size_t j = i + 1;
            if (j < mask.size() && (mask[j] == '^' || mask[j] == '!')) ++j;
            if (j < mask.size() && mask[j] == ']') ++j;  // a leading "]" is a member
            bool closed = false;
            for (; j < mask.size(); ++j) {
                if (mask[j] == '\\') {
                    if (++j >= mask.size()) return false;
                } else if (mask[j] == '[' && j + 1 < mask.size() && mask[j + 1] == ':') {
                    // Skips a named class whole, so that its "]" does not close the outer one: in
                    // "[[:digit:]]" j jumps to index 9 and the "]" at 10 closes.
                    std::size_t end = mask.find(":]", j + 2);
                    if (end == std::string::npos) return false;
                    j = end + 1;
                } else if (mask[j] == ']') {
                    closed = true;
                    break;
                }
            }
            if (!closed) return false;
            i = j;
        }
    }
    return true;
}

}  // namespace

std::string DetectStartPath(const std::string& path) {
    if (path.empty()) return WorkingFolder();
    std::string current = CleanPath(path);
    while (!canStat(current)) {
        std::string parent = ParentPath(current);
        // Even the topmost folder could not be reached, and climbing further would loop forever.
        if (parent == current) return WorkingFolder();
        current = std::move(parent);
    }
    return current;
}

// Empty pieces are dropped: "*.c,,*.h:" gives "*.c" and "*.h".
std::vector<std::string> SplitFileMasks(const std::string& masks) {
    std::vector<std::string> pieces;
    std::string current;
    for (char c : masks) {
        if (c == ',' || c == ':') {
            if (!current.empty()) pieces.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before it is used
            // again.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
    return wellFormedMask(mask) && ::fnmatch(mask.c_str(), name.c_str(), FNM_PATHNAME) == 0;
}

bool FileFitsMask(const FolderEntry& entry, bool selectDir, const std::vector<std::string>& masks) {
    // Folders pass whatever the masks say, so the user can still walk through them.
    if (entry.isDir) return true;
    if (selectDir) return false;
    if (masks.empty()) return true;
    return std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) {
        // "*.*" is taken as every file; fnmatch would reject a name without a dot, such as
        // "Makefile".
        return mask == "*" || mask == "*.*" || MaskMatches(mask, entry.name);
    });
}

// Fills entries only after a complete read; on failure they are left empty.
Error ReadFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    struct DirCloser {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return "open " + path + ": " + std::strerror(errno);
    std::vector<FolderEntry> found;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is reset on each pass because the stat in isDirectory may have set it.
        errno = 0;
        const dirent* ent = ::readdir(dir.get());
        if (ent == nullptr) {
            if (errno != 0) return "read " + path + ": " + std::strerror(errno);
            break;
        }
        std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        found.push_back({name, isDirectory(JoinPath(path, name))});
    }
    entries = std::move(found);
    return {};
}

void SortFolderEntries(std::vector<FolderEntry>& entries) {
    std::vector<std::pair<std::string, FolderEntry>> keyed;
    keyed.reserve(entries.size());
    // The lower-case key is made once per entry, not per comparison. It is complete before the
    // entry is moved, as the move happens inside emplace_back.
    for (auto& entry : entries) keyed.emplace_back(LowerText(entry.name), std::move(entry));
    // Folders come first, then names ignoring case; names that differ only in case keep the order
    // they were read in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.isDir != b.second.isDir) return a.second.isDir;
        return a.first < b.first;
    });
    entries.clear();
    for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

std::string EntryListText(const FolderEntry& entry) {
    return entry.isDir ? entry.name + "/" : entry.name;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    // Other errors, such as a denied permission, do not prove the path absent, so it counts as
    // existing.
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace panekit
