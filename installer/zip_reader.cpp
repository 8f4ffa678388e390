#include "installer/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "installer/file_io.h"
#include "installer/fs_error.h"

namespace {

constexpr uint16_t HOST_UNIX = 3;
constexpr uint32_t MSDOS_DIRECTORY = 0x10;
constexpr size_t MAX_NAME_LEN = 0xffff;
constexpr size_t CENTRAL_HEADER_FIXED_LEN = 46;
constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
constexpr uint16_t ZIP64_EXTRA_ID = 0x0001;
// A 32-bit field with this value says that the real one is in the Zip64 extra field.
constexpr uint32_t ZIP64_MARK = 0xffffffff;
// Local headers often carry a little more extra data than the central records.
constexpr uint32_t LOCAL_EXTRA_SLACK = 64;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }
uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// The archive file with a read cache, serving minizip's many small reads of the central
// directory from memory instead of one system call each.
class CachedFile {
  public:
    static constexpr size_t BLOCK = 256 * 1024;

    std::string Open(const std::string& path) {
        path_ = path;
        fd_.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd_.IsOpen()) return FsError("open", path, errno);
        struct stat st {};
        if (fstat(fd_.Get(), &st) != 0) return FsError("stat", path, errno);
        size_ = static_cast<uint64_t>(st.st_size);
        return "";
    }

    uint64_t Size() const { return size_; }

    // Reads up to n bytes at pos; fewer only at the end of the file or on an error.
    size_t Read(uint64_t pos, void* buf, size_t n) {
        auto* out = static_cast<uint8_t*>(buf);
        size_t done = 0;
        while (done < n && pos + done < size_) {
            const uint64_t at = pos + done;
            if (at < cacheStart_ || at >= cacheStart_ + cache_.size()) {
                if (!Fill(at)) {
                    error_ = true;
                    break;
                }
                if (cache_.empty()) break;
            }
            const size_t from = at - cacheStart_;
            const size_t take = std::min(n - done, cache_.size() - from);
            std::memcpy(out + done, cache_.data() + from, take);
            done += take;
        }
        return done;
    }

    bool HadError() const { return error_; }

    // minizip's view: one stream with a position.
    uint64_t position = 0;

  private:
    bool Fill(uint64_t at) {
        cache_.resize(BLOCK);
        size_t got = 0;
        std::string err =
            PreadFull(fd_.Get(), cache_.data(), BLOCK, static_cast<off_t>(at), &got, path_);
        cache_.resize(got);
        cacheStart_ = at;
        return err.empty();
    }

    std::string path_;
    FileDescriptor fd_;
    uint64_t size_ = 0;
    std::vector<uint8_t> cache_;
    uint64_t cacheStart_ = 0;
    bool error_ = false;
};

voidpf ZOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* file = static_cast<CachedFile*>(stream);
    const size_t got = file->Read(file->position, buf, size);
    file->position += got;
    return static_cast<uLong>(got);
}

uLong ZWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZTell(voidpf, voidpf stream) { return static_cast<CachedFile*>(stream)->position; }

long ZSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<CachedFile*>(stream);
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            file->position = offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_CUR:
            file->position += offset;
            return 0;
        case ZLIB_FILEFUNC_SEEK_END:
            file->position = file->Size() + offset;
            return 0;
        default:
            return -1;
    }
}

int ZClose(voidpf, voidpf) { return 0; }

int ZError(voidpf, voidpf stream) { return static_cast<CachedFile*>(stream)->HadError() ? 1 : 0; }

std::string MinizipError(int code) {
    switch (code) {
        case UNZ_ERRNO:
            return "read error";
        case UNZ_BADZIPFILE:
            return "not a valid ZIP archive";
        case UNZ_CRCERROR:
            return "checksum error";
        case UNZ_PARAMERROR:
            return "invalid parameter";
        case UNZ_INTERNALERROR:
            return "internal error of the ZIP reader";
        default:
            return "ZIP reader error " + std::to_string(code);
    }
}

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// Has minizip check the current entry's local header and say where its data starts.
std::string MinizipDataOffset(unzFile zip, uint64_t* dataOffset) {
    int method = 0;
    int level = 0;
    const int rc = unzOpenCurrentFile2(zip, &method, &level, 1);
    if (rc != UNZ_OK) return MinizipError(rc);
    *dataOffset = unzGetCurrentFileZStreamPos64(zip);
    unzCloseCurrentFile(zip);
    return "";
}

// The local header offset recorded in a central directory record at pos.
bool ReadLocalHeaderOffset(CachedFile& file, uint64_t pos, uint64_t* offset) {
    uint8_t fixed[CENTRAL_HEADER_FIXED_LEN];
    if (file.Read(pos, fixed, sizeof fixed) != sizeof fixed) return false;
    if (Le32(fixed) != CENTRAL_HEADER_SIGNATURE) return false;
    const uint16_t nameLen = Le16(fixed + 28);
    const uint16_t extraLen = Le16(fixed + 30);
    *offset = Le32(fixed + 42);
    if (*offset != ZIP64_MARK) return true;

    // The real value sits in the Zip64 extra field, after the sizes that overflowed too.
    std::vector<uint8_t> extra(extraLen);
    if (file.Read(pos + sizeof fixed + nameLen, extra.data(), extraLen) != extraLen) return false;
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t id = Le16(&extra[at]);
        const uint16_t len = Le16(&extra[at + 2]);
        const size_t body = at + 4;
        if (body + len > extra.size()) return false;
        if (id == ZIP64_EXTRA_ID) {
            size_t field = body;
            if (Le32(fixed + 24) == ZIP64_MARK) field += 8;
            if (Le32(fixed + 20) == ZIP64_MARK) field += 8;
            if (field + 8 > body + len) return false;
            *offset = Le64(&extra[field]);
            return true;
        }
        at = body + len;
    }
    return false;
}

// Works out each entry's local header from its central record, trusting that the archive
// starts at the file's first byte (it does when the package trailer was right). Proved on
// the first file entry against minizip's own reading; false when that does not hold.
// centralPos: each entry's central record, relative to the archive's first byte.
bool LocateHeadersDirectly(CachedFile& file, unzFile zip, std::vector<ZipEntry>& entries,
                           const std::vector<uint64_t>& centralPos) {
    for (size_t i = 0; i < entries.size(); ++i) {
        ZipEntry& e = entries[i];
        if (!ReadLocalHeaderOffset(file, centralPos[i], &e.headerOffset)) return false;
        e.headerReadHint = static_cast<uint32_t>(LOCAL_HEADER_FIXED_LEN + e.name.size()) +
                           e.headerReadHint + LOCAL_EXTRA_SLACK;
    }
    const auto firstFile =
        std::find_if(entries.begin(), entries.end(), [](const ZipEntry& e) { return !e.isFolder; });
    if (firstFile == entries.end()) return true;

    // Where minizip finds the first file's data must be where its local header says.
    unzGoToFirstFile(zip);
    for (auto it = entries.begin(); it != firstFile; ++it) unzGoToNextFile(zip);
    uint64_t expected = 0;
    if (!MinizipDataOffset(zip, &expected).empty()) return false;
    uint8_t header[LOCAL_HEADER_FIXED_LEN];
    uint64_t headerLen = 0;
    if (file.Read(firstFile->headerOffset, header, sizeof header) != sizeof header) return false;
    if (!ParseLocalHeader(header, sizeof header, &headerLen).empty()) return false;
    return firstFile->headerOffset + headerLen == expected;
}

// The slow way: minizip reads every local header itself.
void LocateHeadersThroughMinizip(unzFile zip, std::vector<ZipEntry>& entries) {
    unzGoToFirstFile(zip);
    for (ZipEntry& e : entries) {
        if (!e.isFolder) {
            e.openError = MinizipDataOffset(zip, &e.dataOffset);
            e.dataOffsetKnown = e.openError.empty();
        }
        unzGoToNextFile(zip);
    }
}

}  // namespace

mode_t EntryMode(uint16_t versionMadeBy, uint32_t externalAttrs, bool isFolder) {
    const bool madeOnUnix = (versionMadeBy >> 8) == HOST_UNIX;
    if (isFolder) return madeOnUnix ? 0777 : 0755;
    // The upper half holds the Unix mode. For 0x81ED0000 it is octal 100755, and the mask applied
    // below leaves 0755, without the file type or set-id bits.
    const mode_t unixMode = externalAttrs >> 16;
    // Some tools mark entries as Unix-made but leave the mode empty: treat as unrecorded.
    if (madeOnUnix && unixMode != 0) return unixMode & 0777;
    return 0644;
}

bool IsFolderEntry(const std::string& name, uint16_t versionMadeBy, uint32_t externalAttrs) {
    if (!name.empty() && name.back() == '/') return true;
    if ((versionMadeBy >> 8) == HOST_UNIX && S_ISDIR(externalAttrs >> 16)) return true;
    return (externalAttrs & MSDOS_DIRECTORY) != 0;
}

// The length comes from the name and extra lengths in the local header itself, which may differ
// from the central record's. With a name of 8 and an extra field of 28 it is 30 + 8 + 28 = 66. It
// can exceed n, as only the fixed part is checked.
std::string ParseLocalHeader(const uint8_t* bytes, size_t n, uint64_t* headerLen) {
    if (n < LOCAL_HEADER_FIXED_LEN) return "the archive ends inside a local header";
    if (Le32(bytes) != LOCAL_HEADER_SIGNATURE) return "bad local header (not a valid ZIP archive)";
    *headerLen = LOCAL_HEADER_FIXED_LEN + Le16(bytes + 26) + Le16(bytes + 28);
    return "";
}

std::string ReadZipDirectory(const std::string& path, std::vector<ZipEntry>* entries) {
    entries->clear();
    CachedFile file;
    std::string err = file.Open(path);
    if (!err.empty()) return err;

    zlib_filefunc64_def io{};
    io.zopen64_file = ZOpen;
    io.zread_file = ZRead;
    io.zwrite_file = ZWrite;
    io.ztell64_file = ZTell;
    io.zseek64_file = ZSeek;
    io.zclose_file = ZClose;
    io.zerror_file = ZError;
    io.opaque = &file;
    ZipHandle zip(unzOpen2_64(path.c_str(), &io));
    if (!zip) return path + ": not a valid ZIP archive";

    unz_global_info64 global{};
    int rc = unzGetGlobalInfo64(zip.get(), &global);
    if (rc != UNZ_OK) return path + ": " + MinizipError(rc);

    const size_t expected = std::min<ZPOS64_T>(global.number_entry, 1 << 16);
    entries->reserve(expected);
    std::vector<uint64_t> centralPos;
    centralPos.reserve(expected);
    std::vector<char> nameBuf(MAX_NAME_LEN + 1);
    for (rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        rc = unzGetCurrentFileInfo64(zip.get(), &info, nameBuf.data(), nameBuf.size(), nullptr, 0,
                                     nullptr, 0);
        if (rc != UNZ_OK) break;

        ZipEntry e;
        e.name.assign(nameBuf.data(), std::min<size_t>(info.size_filename, MAX_NAME_LEN));
        // A name cut short by a zero byte is what the entry is called on disk too.
        e.name.resize(std::char_traits<char>::length(e.name.c_str()));
        e.method = static_cast<uint16_t>(info.compression_method);
        e.flags = static_cast<uint16_t>(info.flag);
        e.crc32 = static_cast<uint32_t>(info.crc);
        e.compressedSize = info.compressed_size;
        e.uncompressedSize = info.uncompressed_size;
        const auto madeBy = static_cast<uint16_t>(info.version);
        const auto attrs = static_cast<uint32_t>(info.external_fa);
        e.isFolder = IsFolderEntry(e.name, madeBy, attrs);
        e.mode = EntryMode(madeBy, attrs, e.isFolder);
        e.headerReadHint = static_cast<uint32_t>(info.size_file_extra);
        centralPos.push_back(unzGetOffset64(zip.get()));
        entries->push_back(std::move(e));
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        entries->clear();
        return path + ": reading the archive directory: " + MinizipError(rc);
    }

    if (!LocateHeadersDirectly(file, zip.get(), *entries, centralPos)) {
        LocateHeadersThroughMinizip(zip.get(), *entries);
    }
    return "";
}
