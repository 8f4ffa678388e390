/*
 * Walks a folder tree and lists each child as an entry, a folder's own entry before those of its
 * contents. ListFolder starts the recursion with an empty prefix, and ListChildren passes each
 * folder's archive name down as the prefix of its children. The first error ends the whole walk
 * and may leave a partial list, so the entries count only when the returned text is empty.
 */
#include "folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/fs_error.h"

namespace {

std::string SortedNames(const std::string& path, std::vector<std::string>& names) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return FsError("open folder", path, errno);
    // readdir returns null both at the end and on failure, and errno tells them apart; it is saved
    // before closedir can change it.
    errno = 0;
    while (dirent* ent = readdir(dir)) {
        const std::string name = ent->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const int err = errno;
    closedir(dir);
    if (err != 0) return FsError("read folder", path, err);
    // readdir promises no order, so without sorting the same folder could give different archives.
    std::sort(names.begin(), names.end());
    return "";
}

// Adds the entries below path; prefix is their name inside the archive ("" or "a/b/").
std::string ListChildren(const std::string& path, const std::string& prefix,
                         std::vector<PackEntry>& entries) {
    std::vector<std::string> names;
    if (std::string err = SortedNames(path, names); !err.empty()) return err;
    for (const std::string& name : names) {
        const std::string childPath = path + "/" + name;
        struct stat st {};
        // lstat reports a link itself, where stat would follow it and hide it from the check
        // below.
        if (lstat(childPath.c_str(), &st) != 0) return FsError("stat", childPath, errno);
        if (S_ISLNK(st.st_mode)) {
            return childPath +
                   " is a symbolic link; the installer can unpack only folders and regular files";
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
            return childPath + " is not a regular file or folder";
        }
        PackEntry entry;
        entry.path = childPath;
        // Below "bin/", a file "run" becomes "bin/run" and a folder "lib" becomes "bin/lib/".
        entry.name = prefix + name + (S_ISDIR(st.st_mode) ? "/" : "");
        entry.mode = st.st_mode & (S_IFMT | 07777);
        entry.mtime = st.st_mtime;
        entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        // Copied here because the entry is moved away before the recursion needs its name.
        const std::string childPrefix = entry.name;
        entries.push_back(std::move(entry));
        if (S_ISDIR(st.st_mode)) {
            if (std::string err = ListChildren(childPath, childPrefix, entries); !err.empty()) {
                return err;
            }
        }
    }
    return "";
}

}  // namespace

std::string ListFolder(const std::string& folder, std::vector<PackEntry>& entries) {
    entries.clear();
    return ListChildren(folder, "", entries);
}
