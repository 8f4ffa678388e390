#include "installer/host/folder_move.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/file_descriptor.h"
#include "base/file_io.h"
#include "base/fs_error.h"
#include "base/path_clean.h"

namespace {

// Creates path and its missing parents with the given permission bits; an existing
// folder is fine, an existing non-folder is an error.
std::string MakeFolders(const std::string& path, mode_t perm) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "";
        return FsError("mkdir", path, ENOTDIR);
    }
    std::string parent = path;
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::string err = MakeFolders(parent.substr(0, slash), perm);
        if (!err.empty()) return err;
    }
    if (mkdir(path.c_str(), perm) != 0) {
        const int err = errno;
        // Someone may have created it meanwhile; only a folder is acceptable.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "";
        return FsError("mkdir", path, err);
    }
    return "";
}

struct DirEntry {
    std::string name;
    bool isFolder = false;
};

// Lists a folder in the file system's order. A folder that cannot be opened or read to
// the end is an error: the move must not take a partial listing for the whole folder and
// then remove the entries it never saw.
std::string ListFolder(const std::string& path, std::vector<DirEntry>* out) {
    std::vector<DirEntry>& entries = *out;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return FsError("open folder", path, errno);
    for (;;) {
        errno = 0;
        const dirent* ent = readdir(dir);
        if (ent == nullptr) {
            const int err = errno;
            closedir(dir);
            return err == 0 ? "" : FsError("list folder", path, err);
        }
        const std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        bool isFolder = ent->d_type == DT_DIR;
        if (ent->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = lstat((path + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, isFolder});
    }
}

bool IsExcluded(const std::string& path, const std::vector<std::string>& sli_Except) {
    if (sli_Except.empty()) return false;
    const std::string cleaned = CleanPath(path);
    for (const std::string& except : sli_Except) {
        if (CleanPath(except) == cleaned) return true;
    }
    return false;
}

bool IsNotFound(const std::string& url) {
    struct stat st {};
    return stat(url.c_str(), &st) != 0 && errno == ENOENT;
}

// Nothing at all at the path, not even a link that leads nowhere.
bool IsAbsent(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string MoveFolder(const std::string& source, const std::string& dest,
                       const MoveProgressFunc& pbf, const std::vector<std::string>& sli_Except) {
    std::string err = CopyFolder(source, dest, pbf, sli_Except);
    if (!err.empty()) return err;
    std::error_code ec;
    std::filesystem::remove_all(source, ec);
    if (ec) return FsError("remove", source, ec.value());
    return "";
}

std::string CopyFolder(const std::string& source, const std::string& dest,
                       const MoveProgressFunc& pbf, const std::vector<std::string>& sli_Except) {
    struct stat st {};
    if (stat(source.c_str(), &st) != 0) {
        if (errno == ENOENT) return "";  // nothing to move
        return FsError("stat", source, errno);
    }
    std::string err = MakeFolders(dest, st.st_mode & 07777);
    if (!err.empty()) return err;

    std::vector<DirEntry> entries;
    err = ListFolder(source, &entries);
    if (!err.empty()) return err;
    const auto n = static_cast<int64_t>(entries.size());
    for (int64_t i = 0; i < n; ++i) {
        const DirEntry& entry = entries[i];
        const std::string src2 = source + "/" + entry.name;
        const std::string dst2 = dest + "/" + entry.name;
        // What the installation has at an excluded path stays. Where it has nothing there,
        // as after a fresh install that was cut short before it moved that folder in, the
        // package's entry is moved in like any other.
        if (IsExcluded(dst2, sli_Except) && !IsAbsent(dst2)) continue;
        if (entry.isFolder) {
            err = CopyFolder(src2, dst2, nullptr, sli_Except);
            if (!err.empty()) return err;
        } else if (rename(src2.c_str(), dst2.c_str()) != 0) {
            return FsError("rename", src2, dst2, errno);
        }
        if (pbf) pbf(i, n, entry.name);
    }
    return "";
}

namespace {

std::string CopyBytes(int in, const std::string& source, int out, const std::string& dest) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t got = read(in, buf.data(), buf.size());
        if (got == 0) return "";
        if (got < 0) {
            if (errno == EINTR) continue;
            return FsError("read", source, errno);
        }
        std::string err = WriteAll(out, buf.data(), static_cast<size_t>(got), dest);
        if (!err.empty()) return err;
    }
}

// A cut-short copy would pass for a good one later: remove it, but only when dest still
// names the regular file that was written (never a device such as /dev/full, nor a link).
void RemovePartialCopy(const struct stat& written, const std::string& dest) {
    struct stat named {};
    if (!S_ISREG(written.st_mode) || lstat(dest.c_str(), &named) != 0) return;
    if (named.st_dev == written.st_dev && named.st_ino == written.st_ino) unlink(dest.c_str());
}

}  // namespace

std::string CopyFile(const std::string& source, const std::string& dest) {
    FileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return FsError("open", source, errno);
    FileDescriptor out(open(dest.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.Get() < 0) return FsError("open", dest, errno);

    struct stat written {};
    fstat(out.Get(), &written);

    std::string err = CopyBytes(in.Get(), source, out.Get(), dest);
    if (err.empty()) {
        struct stat st {};
        if (fstat(in.Get(), &st) == 0) fchmod(out.Get(), st.st_mode & 07777);
        err = out.Close(dest);
    }
    if (!err.empty()) RemovePartialCopy(written, dest);
    return err;
}

std::string CreateFolder(const std::string& str_FolderPath) {
    struct stat st {};
    if (stat(str_FolderPath.c_str(), &st) == 0) return "";
    if (errno != ENOENT) return FsError("stat", str_FolderPath, errno);
    // A failure here shows up later, when the move creates the destination with its parents.
    mkdir(str_FolderPath.c_str(), 0755);
    return "";
}

bool IsFileExist(const std::string& url) { return !IsNotFound(url); }

bool IsDirectoryExist(const std::string& url) { return !IsNotFound(url); }

void RemoveFile(const std::string& str_url) { unlink(str_url.c_str()); }

void RemoveLargeFile(const std::string& path) {
    // Held open while its name goes, the file is freed when this descriptor is closed, not
    // by the unlink.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    RemoveFile(path);
    if (fd < 0) return;
    try {
        std::thread([fd] { close(fd); }).detach();
    } catch (const std::system_error&) {
        close(fd);
    }
}

void RemoveFolder(const std::string& dest) {
    std::error_code ec;
    std::filesystem::remove_all(dest, ec);
}
