/*
 * Builds an installer package as image, ZIP archive and a short trailer with the archive's offset
 * in decimal digits, and reads that layout back to describe a package. WritePackage works in a
 * temporary file beside the target and renames it only when every step has passed, so a failure
 * before that leaves an existing target as it was. The steps append to one descriptor at its
 * current position, so their order sets the layout. ReadTrailer and TrailerFor are two sides of
 * one format and must change together.
 */
#include "package.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive_check.h"
#include "base/file_io.h"
#include "base/processors.h"
#include "file_io.h"
#include "folder_zip.h"

namespace {

// A temporary file beside `near`, removed again unless Keep() was called.
class TempFile {
  public:
    std::string Create(const std::string& near, const char* suffix, FileDescriptor& fd) {
        // The file sits in the target's own folder, because rename cannot move a file to another
        // file system. mkstemp replaces the six X characters in place, so tmpl then holds the real
        // name.
        std::string tmpl = near + suffix + "-XXXXXX";
        const int raw = mkstemp(tmpl.data());
        if (raw < 0) return "create " + tmpl + ": " + std::strerror(errno);
        fd.Reset(raw);
        path_ = tmpl;
        return "";
    }
    ~TempFile() {
        // Runs on each early return of WritePackage, which therefore needs no cleanup of its own.
        if (!path_.empty()) unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void Keep() { path_.clear(); }

  private:
    std::string path_;
};

std::string CheckImage(const std::string& image, int fd, uint64_t size) {
    if (size == 0) return image + " is empty";
    // An image that ends in a valid trailer is itself a package, and its old archive would be
    // counted as part of the new image.
    if (const auto offset = ReadTrailer(fd, size)) {
        return image + " already carries a package (archive at offset " + std::to_string(*offset) +
               "); give the bare installer image";
    }
    return "";
}

// The package's archive from a ZIP product: checked, then copied in after the image.
std::string AppendProductZip(const std::string& product, int outFd, const std::string& out,
                             ArchiveInfo& info) {
    FileDescriptor archiveFd;
    uint64_t archiveSize = 0;
    if (std::string err = OpenForReading(product, archiveFd); !err.empty()) return err;
    if (std::string err = FileSize(archiveFd.Get(), product, archiveSize); !err.empty()) {
        return err;
    }
    // The archive is a file of its own here, so it starts at 0. It is checked before any of it is
    // copied.
    if (std::string err = InspectArchive(archiveFd.Get(), product, 0, archiveSize, info);
        !err.empty()) {
        return product + ": " + err;
    }
    return CopyRange(archiveFd.Get(), product, 0, archiveSize, outFd, out);
}

// The package's archive from a product folder: zipped straight into the package after the
// image, then read back and checked like a ZIP product.
std::string AppendZippedFolder(const std::string& product, int outFd, const std::string& out,
                               uint64_t imageSize, PackProgress* progress, ArchiveInfo& info) {
    uint64_t archiveSize = 0;
    const ZipOptions options{UsableProcessors(), progress};
    if (std::string err = ZipFolder(product, outFd, out, options, archiveSize); !err.empty()) {
        return err;
    }
    // The archive begins right after the image, at imageSize. mkstemp opened the file for reading
    // as well as writing, so the same descriptor serves for the check, which must leave its
    // position at the end, where the trailer goes next.
    if (std::string err = InspectArchive(outFd, out, imageSize, archiveSize, info); !err.empty()) {
        return product + ": " + err;
    }
    return "";
}

}  // namespace

std::optional<uint64_t> ReadTrailer(int fd, uint64_t size) {
    // Keeps the unsigned subtraction below from wrapping when the file is shorter than a trailer.
    // A failed read also counts as no trailer, without an error text.
    if (size < TRAILER_LEN) return std::nullopt;
    char trailer[TRAILER_LEN];
    if (!ReadAt(fd, "", size - TRAILER_LEN, trailer, TRAILER_LEN).empty()) return std::nullopt;
    if (trailer[TRAILER_DIGITS] != '\n') return std::nullopt;
    uint64_t offset = 0;
    for (int i = 0; i < TRAILER_DIGITS; ++i) {
        if (trailer[i] < '0' || trailer[i] > '9') return std::nullopt;
        // Leading zeros do no harm: the digits 0042 give 0, 0, 4 and then 42.
        offset = offset * 10 + static_cast<uint64_t>(trailer[i] - '0');
    }
    // The archive must start no later than the trailer does. This bound also keeps ListPackage's
    // subtraction from wrapping.
    if (offset > size - TRAILER_LEN) return std::nullopt;
    return offset;
}

std::string TrailerFor(uint64_t offset) {
    char text[32];
    // Zero padding gives small and large offsets the same width, so ReadTrailer can find the
    // trailer by counting back from the end of the file.
    std::snprintf(text, sizeof text, "%0*llu\n", TRAILER_DIGITS,
                  static_cast<unsigned long long>(offset));
    return text;
}

std::string WritePackage(const std::string& image, const std::string& product,
                         const std::string& out, PackProgress* progress) {
    FileDescriptor imageFd;
    uint64_t imageSize = 0;
    if (std::string err = OpenForReading(image, imageFd); !err.empty()) return err;
    if (std::string err = FileSize(imageFd.Get(), image, imageSize); !err.empty()) return err;
    if (std::string err = CheckImage(image, imageFd.Get(), imageSize); !err.empty()) return err;
    struct stat st {};
    // stat follows links, so a product given as a link to a folder is zipped like the folder
    // itself.
    if (stat(product.c_str(), &st) != 0) return "stat " + product + ": " + std::strerror(errno);

    TempFile staged;
    FileDescriptor outFd;
    if (std::string err = staged.Create(out, ".tmp", outFd); !err.empty()) return err;
    if (std::string err = CopyRange(imageFd.Get(), image, 0, imageSize, outFd.Get(), out);
        !err.empty()) {
        return err;
    }
    ArchiveInfo info;
    if (std::string err = S_ISDIR(st.st_mode) ? AppendZippedFolder(product, outFd.Get(), out,
                                                                   imageSize, progress, info)
                                              : AppendProductZip(product, outFd.Get(), out, info);
        !err.empty()) {
        return err;
    }
    // Run for both kinds of product, on the entries that the archive check has listed.
    if (std::string err = CheckCompanionTools(info); !err.empty()) return product + ": " + err;
    // The archive starts where the image ends, so the image's size is the offset to record.
    const std::string trailer = TrailerFor(imageSize);
    if (std::string err = WriteAll(outFd.Get(), trailer.data(), trailer.size(), out);
        !err.empty()) {
        return err;
    }
    // mkstemp creates the file with mode 0600, which would let nobody run the package and only its
    // owner read it.
    if (fchmod(outFd.Get(), 0755) != 0) return "chmod " + out + ": " + std::strerror(errno);
    // Closed before the rename, so that an error reported on closing still keeps the target from
    // being replaced.
    if (std::string err = outFd.Close(out); !err.empty()) return err;
    if (rename(staged.path().c_str(), out.c_str()) != 0) {
        return "rename " + staged.path() + " " + out + ": " + std::strerror(errno);
    }
    // The temporary name no longer exists after the rename; forgetting it keeps the destructor
    // from unlinking that path.
    staged.Keep();
    return "";
}

std::string ListPackage(const std::string& package, std::ostream& out) {
    FileDescriptor fd;
    uint64_t size = 0;
    if (std::string err = OpenForReading(package, fd); !err.empty()) return err;
    if (std::string err = FileSize(fd.Get(), package, size); !err.empty()) return err;
    const auto offset = ReadTrailer(fd.Get(), size);
    if (!offset) return package + " is not an installer package (no valid trailer at its end)";
    // In a 6,000-byte package with offset 1,000, the archive is 5,000 bytes less TRAILER_LEN.
    const uint64_t archiveSize = size - TRAILER_LEN - *offset;
    ArchiveInfo info;
    if (std::string err = InspectArchive(fd.Get(), package, *offset, archiveSize, info);
        !err.empty()) {
        return package + ": " + err;
    }
    uint64_t folders = 0, unpacked = 0;
    for (const ArchiveEntry& entry : info.entries) {
        folders += entry.zip.isFolder ? 1 : 0;
        unpacked += entry.zip.uncompressedSize;
    }
    std::string trailer = TrailerFor(*offset);
    // Drops the newline, so that the offset prints on its line with the same zeros as in the file.
    trailer.pop_back();
    out << "offset   " << trailer << "\n"
        << "image    " << *offset << " bytes\n"
        << "archive  " << archiveSize << " bytes\n"
        << "entries  " << info.entries.size() << " (" << folders << " folders, "
        << info.entries.size() - folders << " files)\n"
        << "unpacked " << unpacked << " bytes\n"
        << "total    " << size << " bytes\n";
    return "";
}
