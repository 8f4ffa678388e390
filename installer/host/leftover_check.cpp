#include "installer/host/leftover_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_descriptor.h"
#include "base/fs_error.h"
#include "base/path_clean.h"
#include "base/working_folder.h"
#include "installer/host/work_names.h"

namespace {

std::string InWorkingFolder(const std::string& rel) { return JoinPath(WorkingFolder(), rel); }

std::string UserName(uid_t uid) { return uid == 0 ? "root" : "user " + std::to_string(uid); }

// The refusal: which path, why, and what the administrator can do about it. Short, so that
// it fits the error box with the usual paths.
std::string Refusal(const std::string& rel, const std::string& why) {
    return "Unsafe leftover " + InWorkingFolder(rel) + ": " + why +
           ". Remove it, or start the installer in another folder.";
}

// Why st may have been changed by someone other than the effective user; empty when not.
std::string UnsafeBecause(const struct stat& st) {
    const uid_t euid = geteuid();
    if (st.st_uid != euid) {
        return "owned by " + UserName(st.st_uid) + ", not by " + UserName(euid);
    }
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "writable by group or others";
    }
    return "";
}

// Walks the folder open at dirFd (path rel, already checked itself) without following
// symbolic links: every entry at every depth must pass UnsafeBecause.
std::string CheckFolderEntries(int dirFd, const std::string& rel) {
    const int listFd = dup(dirFd);
    if (listFd < 0) return FsError("list", InWorkingFolder(rel), errno);
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) {
        const int err = errno;
        close(listFd);
        return FsError("list", InWorkingFolder(rel), err);
    }
    std::string result;
    for (;;) {
        errno = 0;
        const dirent* ent = readdir(dir);
        if (ent == nullptr) {
            if (errno != 0) result = FsError("list", InWorkingFolder(rel), errno);
            break;
        }
        const std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        const std::string childRel = rel + "/" + name;
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result = FsError("stat", InWorkingFolder(childRel), errno);
            break;
        }
        if (std::string why = UnsafeBecause(st); !why.empty()) {
            result = Refusal(childRel, why);
            break;
        }
        if (!S_ISDIR(st.st_mode)) continue;
        FileDescriptor child(
            openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.IsOpen()) {
            result = FsError("open", InWorkingFolder(childRel), errno);
            break;
        }
        result = CheckFolderEntries(child.Get(), childRel);
        if (!result.empty()) break;
    }
    closedir(dir);
    return result;
}

std::string CheckLeftoverFolder() {
    // Our own, fresh folder: nothing to check, and nobody can slip one in any more.
    if (mkdir(TEMP_FOLDER, 0777) == 0) return "";
    if (errno != EEXIST) return FsError("mkdir", InWorkingFolder(TEMP_FOLDER), errno);

    FileDescriptor folder(open(TEMP_FOLDER, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.IsOpen()) {
        const int err = errno;
        if (lstat(TEMP_FOLDER, &st) != 0) return FsError("open", InWorkingFolder(TEMP_FOLDER), err);
        if (S_ISLNK(st.st_mode)) return Refusal(TEMP_FOLDER, "a symbolic link");
        if (!S_ISDIR(st.st_mode)) return Refusal(TEMP_FOLDER, "not a folder");
        return FsError("open", InWorkingFolder(TEMP_FOLDER), err);
    }
    if (fstat(folder.Get(), &st) != 0) return FsError("stat", InWorkingFolder(TEMP_FOLDER), errno);
    if (std::string why = UnsafeBecause(st); !why.empty()) {
        return Refusal(TEMP_FOLDER, why);
    }
    return CheckFolderEntries(folder.Get(), TEMP_FOLDER);
}

}  // namespace

std::string CheckLeftoverArchive() {
    struct stat st {};
    if (lstat(TEMP_ZIP_FILE, &st) != 0) {
        if (errno == ENOENT) return "";
        return FsError("stat", InWorkingFolder(TEMP_ZIP_FILE), errno);
    }
    if (S_ISLNK(st.st_mode)) return Refusal(TEMP_ZIP_FILE, "a symbolic link");
    if (std::string why = UnsafeBecause(st); !why.empty()) {
        return Refusal(TEMP_ZIP_FILE, why);
    }
    return "";
}

std::string CheckTemporaryFiles() {
    if (std::string err = CheckLeftoverArchive(); !err.empty()) return err;
    return CheckLeftoverFolder();
}
