/*
 * Reads the central directory of a ZIP archive, one record at a time, through a file descriptor
 * and a sliding buffer. The Open overloads end in one that has FindEnd look backwards from the
 * file's end for the end record, work out where the directory starts and how far the archive is
 * shifted, and then calls Rewind. After a successful Open, Next decodes one record per call from
 * bytes that Fill supplies, until the recorded count is reached. ReadZipDirectory runs that whole
 * sequence and collects the entries. ParseLocalHeader stands apart and works on bytes its caller
 * has already read.
 */
#include "installer/engine/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/byte_reader.h"
#include "base/file_io.h"
#include "base/fs_error.h"

namespace {

constexpr uint16_t HOST_UNIX = 3;
constexpr uint32_t MSDOS_DIRECTORY = 0x10;
constexpr size_t CENTRAL_HEADER_FIXED_LEN = 46;
constexpr size_t END_RECORD_LEN = 22;
constexpr size_t ZIP64_LOCATOR_LEN = 20;
constexpr size_t ZIP64_END_RECORD_LEN = 56;
constexpr size_t MAX_COMMENT_LEN = 0xffff;
// Bytes after the end record that the search tolerates besides a comment (the trailer).
constexpr size_t TAIL_SLACK = 64;
// Holds any single record: the fixed part and three 16-bit lengths come to at most 46 + 3 * 65535
// = 196651 bytes, below 262144.
constexpr size_t DIRECTORY_BUFFER = 256 * 1024;
constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
constexpr uint32_t END_RECORD_SIGNATURE = 0x06054b50;
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr uint32_t ZIP64_END_RECORD_SIGNATURE = 0x06064b50;
constexpr uint16_t ZIP64_EXTRA_ID = 0x0001;
constexpr uint32_t ZIP64_MARK = 0xffffffff;
// Local headers often carry a little more extra data than the central records.
constexpr uint32_t LOCAL_EXTRA_SLACK = 64;

// Replaces the values that overflowed their 32-bit fields by those of the Zip64 extra field,
// which holds them in this order, each only when its field is marked.
bool ApplyZip64Extra(const uint8_t* extra, size_t len, ZipEntry* e, bool sizeMarked,
                     bool packedMarked, bool offsetMarked) {
    // Walks the fields, each a 2-byte id, a 2-byte length and a body. A body running past the
    // extra data fails the walk; fewer than 4 bytes left over at the end are ignored.
    for (size_t at = 0; at + 4 <= len;) {
        const uint16_t id = Le16(extra + at);
        const size_t bodyLen = Le16(extra + at + 2);
        const size_t body = at + 4;
        if (body + bodyLen > len) return false;
        if (id == ZIP64_EXTRA_ID) {
            size_t field = body;
            // Takes the next 8-byte value of the body. With just the packed size and the offset
            // marked, the packed size is at body and the offset at body + 8, so the body needs 16
            // bytes.
            auto take = [&](uint64_t* value) {
                if (field + 8 > body + bodyLen) return false;
                *value = Le64(extra + field);
                field += 8;
                return true;
            };
            if (sizeMarked && !take(&e->uncompressedSize)) return false;
            if (packedMarked && !take(&e->compressedSize)) return false;
            if (offsetMarked && !take(&e->headerOffset)) return false;
            return true;
        }
        at = body + bodyLen;
    }
    // Without a Zip64 field the record is good as long as no value was marked as overflowed.
    return !sizeMarked && !packedMarked && !offsetMarked;
}

}  // namespace

// The upper 16 bits of the attributes hold the Unix mode: 0x81ED0000 gives 0100755, and the mask
// leaves 0755, dropping the file type and the setuid, setgid and sticky bits. For folders the
// recorded mode is not consulted.
mode_t EntryMode(uint16_t versionMadeBy, uint32_t externalAttrs, bool isFolder) {
    const bool madeOnUnix = (versionMadeBy >> 8) == HOST_UNIX;
    if (isFolder) return madeOnUnix ? 0777 : 0755;
    const mode_t unixMode = externalAttrs >> 16;
    // Some tools mark entries as Unix-made but leave the mode empty: treat as unrecorded.
    if (madeOnUnix && unixMode != 0) return unixMode & 0777;
    return 0644;
}

// Any one of three signs is enough: a trailing slash, a Unix directory mode, or the MS-DOS
// directory bit, which is tested whatever system made the entry.
bool IsFolderEntry(const std::string& name, uint16_t versionMadeBy, uint32_t externalAttrs) {
    if (!name.empty() && name.back() == '/') return true;
    if ((versionMadeBy >> 8) == HOST_UNIX && S_ISDIR(externalAttrs >> 16)) return true;
    return (externalAttrs & MSDOS_DIRECTORY) != 0;
}

// Gives the distance from the header's start to the entry's data. The n bytes need to cover just
// the fixed part, since the name and extra data are counted from their lengths and not read. On an
// error *headerLen is left as it was.
std::string ParseLocalHeader(const uint8_t* bytes, size_t n, uint64_t* headerLen) {
    if (n < LOCAL_HEADER_FIXED_LEN) return "the archive ends inside a local header";
    if (Le32(bytes) != LOCAL_HEADER_SIGNATURE) return "bad local header (not a valid ZIP archive)";
    *headerLen = LOCAL_HEADER_FIXED_LEN + Le16(bytes + 26) + Le16(bytes + 28);
    return "";
}

std::string ZipDirectory::Open(const std::string& path) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return FsError("open", path, errno);
    return Open(std::move(fd), path);
}

// Works on a duplicate, so that the caller keeps its own descriptor.
std::string ZipDirectory::Open(int fd, const std::string& path) {
    FileDescriptor own(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!own.IsOpen()) return FsError("open", path, errno);
    return Open(std::move(own), path);
}

std::string ZipDirectory::Open(FileDescriptor fd, const std::string& path) {
    path_ = path;
    end_ = {};
    fd_ = std::move(fd);
    struct stat st {};
    if (fstat(fd_.Get(), &st) != 0) return FsError("stat", path, errno);
    fileSize_ = static_cast<uint64_t>(st.st_size);
    std::string err = FindEnd();
    if (!err.empty()) return err;
    // Needs the dirStart_ that FindEnd has just set.
    Rewind();
    return "";
}

std::string ZipDirectory::FindEnd() {
    const std::string invalid = path_ + ": not a valid ZIP archive";
    const size_t tail = static_cast<size_t>(
        std::min<uint64_t>(fileSize_, END_RECORD_LEN + MAX_COMMENT_LEN + TAIL_SLACK));
    if (tail < END_RECORD_LEN) return invalid;
    std::vector<uint8_t> buf(tail);
    size_t got = 0;
    std::string err = PreadFull(fd_.Get(), buf.data(), tail, static_cast<off_t>(fileSize_ - tail),
                                &got, path_);
    if (!err.empty()) return err;
    if (got != tail) return invalid;
    // Goes backwards, so the signature nearest the file's end wins. Starting one too high lets the
    // loop test offset 0 as well; when nothing matches, the last decrement wraps at to the value
    // checked below.
    size_t at = tail - END_RECORD_LEN + 1;
    while (at-- > 0 && Le32(&buf[at]) != END_RECORD_SIGNATURE) {
    }
    end_.searched = true;
    if (at == static_cast<size_t>(-1)) return invalid;
    const uint8_t* end = &buf[at];
    const uint64_t endPos = fileSize_ - tail + at;
    count_ = Le16(end + 10);
    dirSize_ = Le32(end + 12);
    uint64_t dirOffset = Le32(end + 16);
    uint64_t recordPos = endPos;
    end_.found = true;
    end_.pos = endPos;
    end_.disk = Le16(end + 4);
    end_.directoryDisk = Le16(end + 6);
    end_.diskEntries = Le16(end + 8);
    end_.commentLength = Le16(end + 20);
    end_.zip64Marked = dirSize_ == ZIP64_MARK || dirOffset == ZIP64_MARK;

    // The locator, when present, sits right before the end record. Its signature decides whether
    // the Zip64 record is used, not the marks noted above.
    uint8_t locator[ZIP64_LOCATOR_LEN];
    if (endPos >= ZIP64_LOCATOR_LEN &&
        PreadFull(fd_.Get(), locator, sizeof locator,
                  static_cast<off_t>(endPos - ZIP64_LOCATOR_LEN), &got, path_)
            .empty() &&
        got == sizeof locator && Le32(locator) == ZIP64_LOCATOR_SIGNATURE) {
        end_.locatorFound = true;
        end_.zip64Disk = Le32(locator + 4);
        end_.zip64Recorded = Le64(locator + 8);
        end_.diskCount = Le32(locator + 16);
        err = ReadZip64End(endPos - ZIP64_LOCATOR_LEN, &recordPos);
        if (!err.empty()) return err;
        uint8_t record[ZIP64_END_RECORD_LEN];
        PreadFull(fd_.Get(), record, sizeof record, static_cast<off_t>(recordPos), &got, path_);
        count_ = Le64(record + 32);
        dirSize_ = Le64(record + 40);
        dirOffset = Le64(record + 48);
        end_.zip64Found = true;
        end_.zip64Pos = recordPos;
        end_.disk = Le32(record + 16);
        end_.directoryDisk = Le32(record + 20);
        end_.diskEntries = Le64(record + 24);
    }
    // The directory ends where the end record (or the Zip64 one) begins; bytes in front of
    // the archive move everything by the same distance.
    if (dirOffset > recordPos || dirSize_ > recordPos - dirOffset) return invalid;
    shift_ = recordPos - (dirOffset + dirSize_);
    dirStart_ = dirOffset + shift_;
    return "";
}

std::string ZipDirectory::ReadZip64End(uint64_t locatorPos, uint64_t* recordPos) {
    uint8_t locator[ZIP64_LOCATOR_LEN];
    size_t got = 0;
    PreadFull(fd_.Get(), locator, sizeof locator, static_cast<off_t>(locatorPos), &got, path_);
    // Where the record is said to be, else right before the locator (a shifted archive).
    uint8_t record[ZIP64_END_RECORD_LEN];
    for (const uint64_t pos : {Le64(locator + 8), locatorPos - ZIP64_END_RECORD_LEN}) {
        // The record must fit whole before the locator. When locatorPos is below 56, the second
        // candidate wraps to a huge number and is skipped here too.
        if (pos > locatorPos || locatorPos - pos < ZIP64_END_RECORD_LEN) continue;
        if (!PreadFull(fd_.Get(), record, sizeof record, static_cast<off_t>(pos), &got, path_)
                 .empty() ||
            got != sizeof record || Le32(record) != ZIP64_END_RECORD_SIGNATURE) {
            continue;
        }
        *recordPos = pos;
        return "";
    }
    return path_ + ": not a valid ZIP archive (no Zip64 end record where its locator says)";
}

// Drops what is buffered, so that the next Fill reads from the directory's start. The buffer keeps
// its storage.
void ZipDirectory::Rewind() {
    read_ = 0;
    recordBytes_ = 0;
    zip64ExtraDamaged_ = false;
    bufferPos_ = bufferLen_ = 0;
    bufferFileEnd_ = dirStart_;
}

// Makes n unread bytes available at bufferPos_, false when the file ends first or a read fails. It
// may move or reallocate the buffer, so pointers into it must be taken again afterwards.
// bufferFileEnd_ is the file offset just after the buffered bytes.
bool ZipDirectory::Fill(size_t n) {
    if (bufferLen_ - bufferPos_ >= n) return true;
    if (bufferPos_ > 0) {  // before the first fill the buffer has no storage at all
        std::memmove(buffer_.data(), buffer_.data() + bufferPos_, bufferLen_ - bufferPos_);
        bufferLen_ -= bufferPos_;
        bufferPos_ = 0;
    }
    if (buffer_.size() < std::max(n, DIRECTORY_BUFFER)) buffer_.resize(std::max(n, DIRECTORY_BUFFER));
    if (bufferFileEnd_ >= fileSize_) return false;
    const size_t want = static_cast<size_t>(
        std::min<uint64_t>(buffer_.size() - bufferLen_, fileSize_ - bufferFileEnd_));
    size_t got = 0;
    if (!PreadFull(fd_.Get(), buffer_.data() + bufferLen_, want,
                   static_cast<off_t>(bufferFileEnd_), &got, path_)
             .empty()) {
        return false;
    }
    bufferLen_ += got;
    bufferFileEnd_ += got;
    return bufferLen_ >= n;
}

std::string ZipDirectory::Damaged() const {
    return path_ + ": reading the archive directory: the central directory is damaged";
}

// False means either the end or a failure, and *error is written on failure alone, so the caller
// should pass it in empty. A failed call does not move on from its record.
bool ZipDirectory::Next(ZipEntry* e, std::string* error) {
    if (read_ >= count_) return false;
    if (!Fill(CENTRAL_HEADER_FIXED_LEN) ||
        Le32(&buffer_[bufferPos_]) != CENTRAL_HEADER_SIGNATURE) {
        *error = Damaged();
        return false;
    }
    const uint8_t* h = &buffer_[bufferPos_];
    const size_t nameLen = Le16(h + 28);
    const size_t extraLen = Le16(h + 30);
    const size_t recordLen = CENTRAL_HEADER_FIXED_LEN + nameLen + extraLen + Le16(h + 32);
    if (!Fill(recordLen)) {
        *error = Damaged();
        return false;
    }
    // The second Fill may have moved the record.
    h = &buffer_[bufferPos_];
    const auto* name = reinterpret_cast<const char*>(h + CENTRAL_HEADER_FIXED_LEN);
    // A name cut short by a zero byte is what the entry is called on disk too.
    e->name.assign(name, strnlen(name, nameLen));
    e->nameCutShort = e->name.size() != nameLen;
    const uint16_t madeBy = Le16(h + 4);
    e->flags = Le16(h + 8);
    e->method = Le16(h + 10);
    e->crc32 = Le32(h + 16);
    e->compressedSize = Le32(h + 20);
    e->uncompressedSize = Le32(h + 24);
    e->diskStart = Le16(h + 34);
    e->headerOffset = Le32(h + 42);
    // The marks are worked out before the call, from the raw 32-bit values, because the call
    // overwrites those same fields.
    if (!ApplyZip64Extra(h + CENTRAL_HEADER_FIXED_LEN + nameLen, extraLen, e,
                         e->uncompressedSize == ZIP64_MARK, e->compressedSize == ZIP64_MARK,
                         e->headerOffset == ZIP64_MARK)) {
        zip64ExtraDamaged_ = true;
        *error = Damaged();
        return false;
    }
    // Added last: a shifted offset would no longer compare equal to the mark.
    e->headerOffset += shift_;
    const uint32_t attrs = Le32(h + 38);
    e->isFolder = IsFolderEntry(e->name, madeBy, attrs);
    e->mode = EntryMode(madeBy, attrs, e->isFolder);
    // An estimate from the central record's lengths; the local header has its own, which
    // ParseLocalHeader reads.
    e->headerReadHint =
        static_cast<uint32_t>(LOCAL_HEADER_FIXED_LEN + nameLen + extraLen + LOCAL_EXTRA_SLACK);
    bufferPos_ += recordLen;
    recordBytes_ += recordLen;
    ++read_;
    return true;
}

std::string ReadZipDirectory(const std::string& path, std::vector<ZipEntry>* entries) {
    entries->clear();
    ZipDirectory dir;
    std::string err = dir.Open(path);
    if (!err.empty()) return err;
    ZipEntry e;
    while (dir.Next(&e, &err)) entries->push_back(e);
    // All or nothing: damage partway through discards the entries already collected.
    if (!err.empty()) entries->clear();
    return err;
}
