#include "installer/host/filesystem_check.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/mount_point.h"
#include "base/path_clean.h"
#include "base/working_folder.h"

namespace {

// The nearest existing part of a path (a folder, or a file in the way), by its path
// without symbolic links, and its status.
struct ExistingFolder {
    std::string path;
    struct stat st {};
};

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// The path itself when it exists, else its nearest existing ancestor; false when a path
// cannot be examined for another reason than its absence.
bool NearestExisting(std::string path, ExistingFolder* found) {
    for (;;) {
        if (stat(path.c_str(), &found->st) == 0) {
            found->path = RealPath(path);
            return true;
        }
        if (errno != ENOENT && errno != ENOTDIR) return false;
        const std::string parent = ParentPath(path);
        if (parent == path) return false;
        path = parent;
    }
}

bool OnReadOnlyMount(const std::string& path) {
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) return true;
    return access(path.c_str(), W_OK) != 0 && errno == EROFS;
}

// The texts stay short, so that they fit the error box with the usual paths.
std::string ReadOnlyDestination(const std::string& dst, const std::string& mount) {
    return "Destination " + dst + " is on the read-only mount " + mount +
           ". Make it writable or choose another destination.";
}

std::string ReadOnlyWorkingFolder(const std::string& cwd, const std::string& mount,
                                  const std::string& dstMount) {
    return "The working folder " + cwd + " is on the read-only mount " + mount +
           ". Start the installer from a writable folder under " + dstMount + ".";
}

std::string OtherFileSystem(const std::string& dst, const std::string& dstMount,
                            const std::string& cwdMount) {
    return "Destination " + dst + " is on the mount " + dstMount + ", the working folder on " +
           cwdMount + ". Start the installer from a folder under " + dstMount + ".";
}

}  // namespace

std::string CheckMoveFileSystem(const std::string& str_DstPath) {
    const std::string cwd = WorkingFolder();
    const std::string dst = str_DstPath.starts_with('/') ? str_DstPath : JoinPath(cwd, str_DstPath);
    struct stat here {};
    ExistingFolder target;
    if (stat(".", &here) != 0 || !NearestExisting(dst, &target)) return "";

    const std::string targetMount = MountPointOf(target.path);
    if (OnReadOnlyMount(target.path)) return ReadOnlyDestination(str_DstPath, targetMount);
    const std::string cwdMount = MountPointOf(RealPath(cwd));
    if (target.st.st_dev != here.st_dev) {
        return OtherFileSystem(str_DstPath, targetMount, cwdMount);
    }
    if (OnReadOnlyMount(".")) return ReadOnlyWorkingFolder(cwd, cwdMount, targetMount);
    return "";
}
