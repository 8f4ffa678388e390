/*
 * Packs the contents of a folder into a new ZIP archive with minizip. ZipFolder opens the archive
 * and has FolderZipper walk the tree: AddChildren lists and sorts a folder, AddEntry picks the
 * treatment by file type and, for a subfolder, calls AddChildren again. The zipper counts the
 * entries it closes. After minizip has closed the archive, that count decides whether
 * AddZip64EndForManyEntries rewrites the end of the file. An empty string means success, and the
 * first error ends the walk.
 */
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

#include "base/byte_reader.h"
#include "base/file_io.h"
#include "file_io.h"

namespace {

// The high byte, 3, marks the archive as made on Unix, which is what gives the upper half of the
// external attributes its meaning as a file mode.
constexpr unsigned long MADE_BY_UNIX_20 = (3u << 8) | 20u;
constexpr unsigned long MSDOS_FOLDER_ATTR = 0x10;
// Files from this size on need the Zip64 fields in their headers. (More than 65,535 entries
// or data beyond 4 GiB make minizip write the Zip64 end records by itself.)
constexpr uint64_t ZIP64_ENTRY_SIZE = 0xFFFFFFFFu;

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
    // DOS dates in a ZIP begin with 1980, so a file dated 1970 is stored with the year 1980.
    info.tmz_date.tm_year = static_cast<uInt>(std::max(local.tm_year + 1900, 1980));
    const unsigned long mode = st.st_mode & (S_IFMT | 07777);
    // The mode goes into the upper 16 bits and the DOS attributes into the lower ones. A file with
    // mode 0100644 gives 0x81A40000, a folder with 040755 gives 0x41ED0010.
    info.external_fa = (mode << 16) | (isFolder ? MSDOS_FOLDER_ATTR : 0);
    return info;
}

// Works on an open minizip handle that it does not close; ZipFolder does that. Entries are written
// one after another, so each Open needs its Close before the next entry begins.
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
        // readdir returns null both at the end and on an error, and only errno tells the two
        // apart, so it is cleared first.
        errno = 0;
        while (dirent* ent = readdir(dir)) {
            const std::string name = ent->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        // Saved before closedir, which may change errno.
        const int err = errno;
        closedir(dir);
        if (err != 0) return SystemError("read folder", path, err);
        // The order readdir delivers depends on the file system; sorting makes the order of
        // entries depend on the names alone.
        std::sort(names.begin(), names.end());
        return "";
    }

    std::string AddEntry(const std::string& path, const std::string& name) {
        struct stat st {};
        // lstat does not follow links. With stat, a link would look like its target, the check for
        // links below would never match, and a link to a parent folder could send the walk round
        // in circles.
        if (lstat(path.c_str(), &st) != 0) return SystemError("stat", path, errno);
        if (S_ISDIR(st.st_mode)) {
            // The folder's own entry comes before its contents, and an empty folder still gets
            // one. The trailing slash is what marks an entry as a folder.
            if (std::string err = AddFolder(st, name + "/"); !err.empty()) return err;
            return AddChildren(path, name + "/");
        }
        if (S_ISLNK(st.st_mode)) {
            return path +
                   " is a symbolic link; the installer can unpack only folders and "
                   "regular files";
        }
        if (!S_ISREG(st.st_mode)) return path + " is not a regular file or folder";
        return AddFile(path, st, name);
    }

    std::string Open(const std::string& name, const zip_fileinfo& info, int method, int level,
                     bool zip64 = false) {
        // The negative window bits ask zlib for raw deflate data without its own header and
        // trailer, as ZIP entries require.
        const int rc = zipOpenNewFileInZip4_64(
            zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0,
            -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, MADE_BY_UNIX_20, 0,
            zip64 ? 1 : 0);
        if (rc != ZIP_OK) return "cannot add " + name + " to " + zipPath_;
        return "";
    }

    std::string Close(const std::string& name) {
        if (zipCloseFileInZip(zip_) != ZIP_OK) return "cannot finish " + name + " in " + zipPath_;
        ++count_;
        return "";
    }

    std::string AddFolder(const struct stat& st, const std::string& name) {
        if (std::string err = Open(name, InfoFor(st, true), 0, 0); !err.empty()) return err;
        return Close(name);
    }

    std::string AddFile(const std::string& path, const struct stat& st, const std::string& name) {
        FileDescriptor fd;
        if (std::string err = OpenForReading(path, fd); !err.empty()) return err;
        // The choice must be made before the data is written, because the local header comes
        // first. A size of exactly 0xFFFFFFFF already counts, since that value is the Zip64 mark.
        const bool zip64 = static_cast<uint64_t>(st.st_size) >= ZIP64_ENTRY_SIZE;
        if (std::string err = Open(name, InfoFor(st, false), Z_DEFLATED, Z_BEST_COMPRESSION, zip64);
            !err.empty()) {
            return err;
        }
        std::string err;
        for (;;) {
            const ssize_t n = read(fd.Get(), buffer_.data(), buffer_.size());
            // A signal interrupted the read before any data arrived, so it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = SystemError("read", path, errno);
                break;
            }
            if (n == 0) break;
            if (zipWriteInFileInZip(zip_, buffer_.data(), static_cast<unsigned>(n)) != ZIP_OK) {
                err = "cannot write " + name + " into " + zipPath_;
                break;
            }
        }
        // The entry is closed even after a failed read or write, so that minizip is not left with
        // an open one. The earlier error takes precedence over one from closing.
        const std::string closeErr = Close(name);
        return err.empty() ? closeErr : err;
    }

    zipFile zip_;
    std::string zipPath_;
    // One read buffer for every file: products hold tens of thousands of small files.
    std::vector<char> buffer_ = std::vector<char>(1 << 20);

  public:
    uint64_t count_ = 0;  // entries added
};

// Appends the lowest bytes of value, least significant first: 0x06064b50 in 4 bytes becomes 50 4b
// 06 06.
void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// minizip writes the Zip64 end records only for data beyond 4 GiB, not for more than 65,535
// entries: then the end record's 16-bit count is cut short. Puts a Zip64 end record and its
// locator in front of the end record, as the format wants.
std::string AddZip64EndForManyEntries(const std::string& zipPath, uint64_t entries) {
    constexpr uint64_t END_LEN = 22, LOCATOR_LEN = 20;
    // 65,535 itself is the mark for "see the Zip64 record", so that count already needs one.
    if (entries < 0xFFFF) return "";
    FileDescriptor fd;
    const int raw = open(zipPath.c_str(), O_RDWR | O_CLOEXEC);
    if (raw < 0) return SystemError("open", zipPath, errno);
    fd.Reset(raw);
    uint64_t size = 0;
    if (std::string err = FileSize(fd.Get(), zipPath, size); !err.empty()) return err;
    if (size < END_LEN + LOCATOR_LEN) return zipPath + ": archive too short for its end records";
    // The last 42 bytes: first the place where a locator would stand, then the 22-byte end record.
    // This relies on the archive having no comment, as ZipFolder closes it.
    unsigned char tail[END_LEN + LOCATOR_LEN];
    if (std::string err = ReadAt(fd.Get(), zipPath, size - sizeof tail, tail, sizeof tail);
        !err.empty()) {
        return err;
    }
    const unsigned char* end = tail + LOCATOR_LEN;
    if (Le32(end) != 0x06054b50) return zipPath + ": no end record where minizip writes it";
    if (Le32(tail) == 0x07064b50) return "";  // minizip wrote them itself
    const uint64_t dirSize = Le32(end + 12);
    const uint64_t dirOffset = Le32(end + 16);
    // The new records start where the old end record stood, directly behind the directory, and
    // overwrite it. 56 bytes of Zip64 record, 20 of locator and 22 of end record are written, so
    // the file grows by 76 bytes.
    const uint64_t recordPos = size - END_LEN;

    std::string records;
    PutLe(records, 0x06064b50, 4);
    // 56 bytes in total less the 4-byte signature and this 8-byte field.
    PutLe(records, 44, 8);  // the record's size after this field
    PutLe(records, (3u << 8) | 45u, 2);
    PutLe(records, 45, 2);
    PutLe(records, 0, 4);
    PutLe(records, 0, 4);
    PutLe(records, entries, 8);
    PutLe(records, entries, 8);
    PutLe(records, dirSize, 8);
    PutLe(records, dirOffset, 8);
    PutLe(records, 0x07064b50, 4);
    PutLe(records, 0, 4);
    // The locator points back to the Zip64 record, counted from the start of the file.
    PutLe(records, recordPos, 8);
    PutLe(records, 1, 4);
    // The old end record is put back with only its two counts replaced by the mark. Its first 8
    // bytes and everything from byte 12 on, with the directory's size and offset, stay as they
    // were.
    records.append(reinterpret_cast<const char*>(end), 8);
    PutLe(records, 0xFFFF, 2);
    PutLe(records, 0xFFFF, 2);
    records.append(reinterpret_cast<const char*>(end) + 12, END_LEN - 12);
    if (lseek(fd.Get(), static_cast<off_t>(recordPos), SEEK_SET) < 0) {
        return SystemError("seek", zipPath, errno);
    }
    if (std::string err = WriteAll(fd.Get(), records.data(), records.size(), zipPath);
        !err.empty()) {
        return err;
    }
    return fd.Close(zipPath);
}

}  // namespace

std::string ZipFolder(const std::string& folder, const std::string& zipPath) {
    zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) return "cannot create " + zipPath;
    FolderZipper zipper(zip, zipPath);
    // Starts with the children and an empty prefix, so the folder itself gets no entry and its
    // contents sit at the archive root.
    std::string err = zipper.AddChildren(folder, "");
    // zipClose comes first in the condition so that it runs even after an error and releases the
    // handle. Its own failure is reported only if nothing went wrong earlier.
    if (zipClose(zip, nullptr) != ZIP_OK && err.empty()) err = "cannot finish " + zipPath;
    // Has to wait for zipClose, which writes the directory and the end record that this step reads
    // and replaces.
    if (err.empty()) err = AddZip64EndForManyEntries(zipPath, zipper.count_);
    return err;
}
