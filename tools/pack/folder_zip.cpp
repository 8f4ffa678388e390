#include "folder_zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "file_io.h"

namespace {

constexpr unsigned long MADE_BY_UNIX_20 = (3u << 8) | 20u;
constexpr unsigned long MSDOS_FOLDER_ATTR = 0x10;
// Without ZIP64 no entry may reach 4 GiB.
constexpr uint64_t MAX_ENTRY_SIZE = 0xFFFFFFFEu;

std::string SystemError(const std::string& op, const std::string& path, int err) {
    return op + " " + path + ": " + std::strerror(err);
}

zip_fileinfo InfoFor(const struct stat& st, bool isFolder) {
    zip_fileinfo info{};
    struct tm local {};
    const time_t mtime = st.st_mtime;
    localtime_r(&mtime, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(std::max(local.tm_year + 1900, 1980));
    const unsigned long mode = st.st_mode & (S_IFMT | 07777);
    info.external_fa = (mode << 16) | (isFolder ? MSDOS_FOLDER_ATTR : 0);
    return info;
}

class FolderZipper {
  public:
    FolderZipper(zipFile zip, const std::string& zipPath) : zip_(zip), zipPath_(zipPath) {}

    // Adds the entries below path; prefix is their name inside the archive ("" or "a/b/").
    std::string AddChildren(const std::string& path, const std::string& prefix) {
        std::vector<std::string> names;
        if (std::string err = ListNames(path, names); !err.empty()) return err;
        for (const std::string& name : names) {
            if (std::string err = AddEntry(path + "/" + name, prefix + name); !err.empty()) {
                return err;
            }
        }
        return "";
    }

  private:
    static std::string ListNames(const std::string& path, std::vector<std::string>& names) {
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) return SystemError("open folder", path, errno);
        errno = 0;
        while (dirent* ent = readdir(dir)) {
            const std::string name = ent->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        const int err = errno;
        closedir(dir);
        if (err != 0) return SystemError("read folder", path, err);
        std::sort(names.begin(), names.end());
        return "";
    }

    std::string AddEntry(const std::string& path, const std::string& name) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) return SystemError("stat", path, errno);
        if (S_ISDIR(st.st_mode)) {
            if (std::string err = AddFolder(st, name + "/"); !err.empty()) return err;
            return AddChildren(path, name + "/");
        }
        if (S_ISLNK(st.st_mode)) {
            return path +
                   " is a symbolic link; the installer can unpack only folders and "
                   "regular files";
        }
        if (!S_ISREG(st.st_mode)) return path + " is not a regular file or folder";
        if (static_cast<uint64_t>(st.st_size) > MAX_ENTRY_SIZE) {
            return path + " is 4 GiB or larger, which needs ZIP64 (not supported)";
        }
        return AddFile(path, st, name);
    }

    std::string Open(const std::string& name, const zip_fileinfo& info, int method, int level) {
        const int rc = zipOpenNewFileInZip4_64(
            zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0,
            -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, MADE_BY_UNIX_20, 0, 0);
        if (rc != ZIP_OK) return "cannot add " + name + " to " + zipPath_;
        return "";
    }

    std::string Close(const std::string& name) {
        if (zipCloseFileInZip(zip_) != ZIP_OK) return "cannot finish " + name + " in " + zipPath_;
        return "";
    }

    std::string AddFolder(const struct stat& st, const std::string& name) {
        if (std::string err = Open(name, InfoFor(st, true), 0, 0); !err.empty()) return err;
        return Close(name);
    }

    std::string AddFile(const std::string& path, const struct stat& st, const std::string& name) {
        FileDescriptor fd;
        if (std::string err = OpenForReading(path, fd); !err.empty()) return err;
        if (std::string err = Open(name, InfoFor(st, false), Z_DEFLATED, Z_BEST_COMPRESSION);
            !err.empty()) {
            return err;
        }
        std::vector<char> buffer(1 << 20);
        std::string err;
        for (;;) {
            const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = SystemError("read", path, errno);
                break;
            }
            if (n == 0) break;
            if (zipWriteInFileInZip(zip_, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
                err = "cannot write " + name + " into " + zipPath_;
                break;
            }
        }
        const std::string closeErr = Close(name);
        return err.empty() ? closeErr : err;
    }

    zipFile zip_;
    std::string zipPath_;
};

}  // namespace

std::string ZipFolder(const std::string& folder, const std::string& zipPath) {
    zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return "cannot create " + zipPath;
    std::string err = FolderZipper(zip, zipPath).AddChildren(folder, "");
    if (zipClose(zip, nullptr) != ZIP_OK && err.empty()) err = "cannot finish " + zipPath;
    return err;
}
