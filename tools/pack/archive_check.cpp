/*
 * Validates a ZIP archive that occupies a byte range of an open file, and lists its entries.
 * InspectArchive works from the back: it finds the end record, lets a Zip64 end record replace its
 * fields, checks that the directory ends exactly where that record begins, and then walks the
 * directory, comparing each entry with its local header. The steps share an EndRecord, which must
 * be filled and checked before the directory is read. Positions count from the archive's start,
 * and ArchiveReader turns them into file offsets. An empty string means success, any other the
 * first problem found.
 */
#include "archive_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "base/byte_reader.h"
#include "file_io.h"

namespace {

constexpr uint32_t LOCAL_HEADER_SIG = 0x04034b50;
constexpr uint32_t CENTRAL_HEADER_SIG = 0x02014b50;
constexpr uint32_t END_RECORD_SIG = 0x06054b50;
constexpr uint32_t ZIP64_LOCATOR_SIG = 0x07064b50;
constexpr uint32_t ZIP64_END_RECORD_SIG = 0x06064b50;
constexpr uint64_t END_RECORD_LEN = 22;
constexpr uint64_t ZIP64_LOCATOR_LEN = 20;
constexpr uint64_t ZIP64_END_RECORD_LEN = 56;
// A 32-bit field holding this value says that the real one stands in a Zip64 structure.
constexpr uint32_t MARK32 = 0xFFFFFFFF;
constexpr uint64_t CENTRAL_HEADER_LEN = 46;
constexpr uint64_t LOCAL_HEADER_LEN = 30;
constexpr uint64_t MAX_COMMENT_LEN = 0xFFFF;
constexpr uint16_t ZIP64_EXTRA_ID = 0x0001;
constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATE = 8;
constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr uint8_t MADE_BY_UNIX = 3;

// Filled by FindEndRecord and then, where a Zip64 end record exists, overwritten by ReadZip64End.
// The fields are as wide as the Zip64 ones so that both forms fit.
struct EndRecord {
    uint64_t pos = 0;  // relative to the archive's start
    uint64_t directoryEnd = 0;  // where the directory must end: the (Zip64) end record
    uint32_t disk = 0, cdDisk = 0;
    uint64_t diskEntries = 0, entries = 0;
    uint16_t commentLen = 0;
    uint64_t cdSize = 0, cdOffset = 0;
};

// A window of length bytes at start within the file. It uses the descriptor without owning it, so
// the caller keeps it open; the path serves error messages.
class ArchiveReader {
  public:
    ArchiveReader(int fd, const std::string& path, uint64_t start, uint64_t length)
        : fd_(fd), path_(path), start_(start), length_(length) {}

    uint64_t length() const { return length_; }

    std::string Read(uint64_t pos, size_t len, std::vector<unsigned char>& out) const {
        out.resize(len);
        // Comparing len with the space left, after pos has been checked, avoids the sum pos + len,
        // which could wrap for a huge position taken from the archive.
        if (pos > length_ || len > length_ - pos) {
            return "archive is truncated (a record reaches past its end)";
        }
        return ReadAt(fd_, path_, start_ + pos, out.data(), len);
    }

  private:
    int fd_;
    std::string path_;
    uint64_t start_;
    uint64_t length_;
};

// The end record must close the archive: its comment, if any, runs to the last byte.
std::string FindEndRecord(const ArchiveReader& archive, EndRecord& end) {
    if (archive.length() < END_RECORD_LEN) return "not a ZIP archive (too short)";
    // The record is 22 bytes and its comment at most 65,535, so the search never needs more than
    // the last 65,557 bytes.
    const uint64_t tail = std::min<uint64_t>(archive.length(), END_RECORD_LEN + MAX_COMMENT_LEN);
    std::vector<unsigned char> buf;
    if (std::string err = archive.Read(archive.length() - tail, tail, buf); !err.empty()) {
        return err;
    }
    // Scans from the last possible position to the front. The start is one too high because the
    // condition decrements before the body runs: with a tail of 22 bytes, i starts at 1 and the
    // body sees 0.
    for (uint64_t i = tail - END_RECORD_LEN + 1; i-- > 0;) {
        const unsigned char* p = buf.data() + i;
        if (Le32(p) != END_RECORD_SIG) continue;
        const uint16_t commentLen = Le16(p + 20);
        // The signature bytes may also occur inside a comment or packed data. A match counts only
        // when its own comment length leads exactly to the end of the tail; with no comment, only
        // the last 22 bytes qualify.
        if (i + END_RECORD_LEN + commentLen != tail) continue;
        end.pos = archive.length() - tail + i;
        end.disk = Le16(p + 4);
        end.cdDisk = Le16(p + 6);
        end.diskEntries = Le16(p + 8);
        end.entries = Le16(p + 10);
        end.cdSize = Le32(p + 12);
        end.cdOffset = Le32(p + 16);
        end.commentLen = commentLen;
        return "";
    }
    return "not a ZIP archive (no end of central directory record at its end)";
}

// A Zip64 end record, found through the locator in front of the end record, supersedes
// the fields of the end record that overflowed.
std::string ReadZip64End(const ArchiveReader& archive, EndRecord& end) {
    // The default for a plain archive: the directory ends where the end record starts. It is
    // replaced below when a Zip64 end record is found.
    end.directoryEnd = end.pos;
    if (end.pos < ZIP64_LOCATOR_LEN) return "";
    std::vector<unsigned char> locator;
    if (std::string err = archive.Read(end.pos - ZIP64_LOCATOR_LEN, ZIP64_LOCATOR_LEN, locator);
        !err.empty()) {
        return err;
    }
    if (Le32(locator.data()) != ZIP64_LOCATOR_SIG) {
        // Without a locator, a marked size or offset has no real value anywhere, so the archive is
        // refused instead of using 0xFFFFFFFF as a number.
        if (end.cdSize == MARK32 || end.cdOffset == MARK32) {
            return "the end record is marked ZIP64 but has no Zip64 end record";
        }
        return "";
    }
    const uint64_t recordPos = Le64(locator.data() + 8);
    if (Le32(locator.data() + 4) != 0 || Le32(locator.data() + 16) != 1) {
        return "split (multi-volume) archives are not supported";
    }
    std::vector<unsigned char> record;
    // The first test keeps the subtraction in the second from wrapping. Together they require the
    // 56-byte record to fit in front of the locator, and the signature is looked at only after the
    // read has succeeded.
    if (recordPos > end.pos - ZIP64_LOCATOR_LEN ||
        end.pos - ZIP64_LOCATOR_LEN - recordPos < ZIP64_END_RECORD_LEN ||
        !archive.Read(recordPos, ZIP64_END_RECORD_LEN, record).empty() ||
        Le32(record.data()) != ZIP64_END_RECORD_SIG) {
        return "the archive does not start at its first byte (no Zip64 end record where its "
               "locator says); offsets must count from the archive's own start";
    }
    // The Zip64 record stands between the directory and the locator, so the directory has to end
    // here and not at the plain end record.
    end.directoryEnd = recordPos;
    end.disk = Le32(record.data() + 16);
    end.cdDisk = Le32(record.data() + 20);
    end.diskEntries = Le64(record.data() + 24);
    end.entries = Le64(record.data() + 32);
    end.cdSize = Le64(record.data() + 40);
    end.cdOffset = Le64(record.data() + 48);
    return "";
}

// Runs the Zip64 step first, so the checks below see the final values. For instance, an entry
// count is compared at its full 64 bits.
std::string CheckEndRecord(const ArchiveReader& archive, EndRecord& end) {
    if (std::string err = ReadZip64End(archive, end); !err.empty()) return err;
    if (end.disk != 0 || end.cdDisk != 0 || end.diskEntries != end.entries) {
        return "split (multi-volume) archives are not supported";
    }
    if (end.commentLen != 0) return "the archive has a comment; a package needs an empty one";
    // Offset plus size must meet the directory's end exactly. If 100 bytes stood in front of an
    // archive whose offsets were not adjusted, the sum would fall 100 short. The sum cannot hide a
    // wrap: with the offset no larger than the end, just one size satisfies the equation.
    if (end.cdOffset > end.directoryEnd || end.cdOffset + end.cdSize != end.directoryEnd) {
        return "the archive does not start at its first byte (data before it or inside it); "
               "offsets must count from the archive's own start";
    }
    return "";
}

// The Zip64 extra field's values, each present only when its 32-bit field is marked.
bool ReadZip64Extra(const unsigned char* extra, size_t len, bool sizeMarked, bool packedMarked,
                    bool offsetMarked, uint64_t& size, uint64_t& packed, uint64_t& offset) {
    // Walks blocks of a 2-byte id, a 2-byte length and a body. Foreign ids are skipped by their
    // length, and a body that reaches past the field makes it damaged.
    for (size_t i = 0; i + 4 <= len;) {
        const uint16_t id = Le16(extra + i);
        const size_t bodyLen = Le16(extra + i + 2);
        const size_t body = i + 4;
        if (body + bodyLen > len) return false;
        if (id == ZIP64_EXTRA_ID) {
            size_t field = body;
            // The order is fixed by the format: size, packed size, offset. Unmarked values take no
            // space, so if only the offset is marked it is the first 8 bytes of the body.
            for (auto [marked, value] : {std::pair{sizeMarked, &size}, std::pair{packedMarked, &packed},
                                         std::pair{offsetMarked, &offset}}) {
                if (!marked) continue;
                if (field + 8 > body + bodyLen) return false;
                *value = Le64(extra + field);
                field += 8;
            }
            return true;
        }
        i = body + bodyLen;
    }
    // Without a Zip64 block the entry is fine only if nothing was marked.
    return !sizeMarked && !packedMarked && !offsetMarked;
}

// The name in quotes, control characters escaped so that a message stays on one line.
std::string Quoted(const std::string& name) {
    std::string out = "\"";
    // The loop variable is unsigned so that bytes from 0x80 up, as in UTF-8 names, are not taken
    // for control characters. A line feed becomes \x0a.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The entry's local header must be where the directory says, and its data must lie before
// the central directory.
std::string CheckLocalHeader(const ArchiveReader& archive, const EndRecord& end,
                             const ArchiveEntry& entry, uint64_t localOffset) {
    std::vector<unsigned char> head;
    if (localOffset + LOCAL_HEADER_LEN > end.cdOffset ||
        !archive.Read(localOffset, LOCAL_HEADER_LEN, head).empty() ||
        Le32(head.data()) != LOCAL_HEADER_SIG) {
        return "entry " + Quoted(entry.name) + " has no local header where the directory says";
    }
    // The lengths are taken from the local header, since its extra field may differ in size from
    // the one in the directory.
    const uint16_t nameLen = Le16(head.data() + 26), extraLen = Le16(head.data() + 28);
    const uint64_t dataEnd = localOffset + LOCAL_HEADER_LEN + nameLen + extraLen + entry.compressedSize;
    if (dataEnd > end.cdOffset) return "entry " + Quoted(entry.name) + " runs past its space";
    return "";
}

std::string ReadCentralDirectory(const ArchiveReader& archive, const EndRecord& end,
                                 ArchiveInfo& info) {
    std::vector<unsigned char> dir;
    if (std::string err = archive.Read(end.cdOffset, end.cdSize, dir); !err.empty()) return err;
    // Each name once: a later entry of the same name would silently replace the earlier one.
    std::unordered_map<std::string, size_t> seen;
    size_t pos = 0;
    // The count comes from the archive and reserves no memory. If it is too high, the walk runs
    // out of directory and stops at the next check.
    for (uint64_t n = 0; n < end.entries; ++n) {
        if (pos + CENTRAL_HEADER_LEN > dir.size() || Le32(dir.data() + pos) != CENTRAL_HEADER_SIG) {
            return "the central directory is damaged";
        }
        const unsigned char* h = dir.data() + pos;
        const size_t nameLen = Le16(h + 28), extraLen = Le16(h + 30), commentLen = Le16(h + 32);
        // Name, extra field and comment must also fit before any of them is used.
        if (pos + CENTRAL_HEADER_LEN + nameLen + extraLen + commentLen > dir.size()) {
            return "the central directory is damaged";
        }
        ArchiveEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(h + CENTRAL_HEADER_LEN), nameLen);
        entry.method = Le16(h + 10);
        entry.compressedSize = Le32(h + 20);
        entry.size = Le32(h + 24);
        // The high byte of the "made by" field names the system. For Unix, the upper half of the
        // external attributes is the file mode: 0x81ED0000 gives 0x81ED, octal 100755. Otherwise
        // the mode stays 0.
        if (h[5] == MADE_BY_UNIX) entry.unixMode = Le32(h + 38) >> 16;
        const uint16_t flags = Le16(h + 8);
        uint64_t localOffset = Le32(h + 42);
        // The three marks are computed as arguments before the call, and the same fields are then
        // overwritten through references. Only marked fields change.
        if (!ReadZip64Extra(h + CENTRAL_HEADER_LEN + nameLen, extraLen, entry.size == MARK32,
                            entry.compressedSize == MARK32, localOffset == MARK32, entry.size,
                            entry.compressedSize, localOffset)) {
            return "entry " + Quoted(entry.name) + " has a damaged Zip64 extra field";
        }
        if (Le16(h + 34) != 0) return "split (multi-volume) archives are not supported";
        if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATE) {
            return "entry " + Quoted(entry.name) + " uses compression method " +
                   std::to_string(entry.method) +
                   "; only stored (0) and deflate (8) can be unpacked";
        }
        if (flags & FLAG_ENCRYPTED) return "entry " + Quoted(entry.name) + " is encrypted";
        if (std::string why = CheckEntryName(entry.name); !why.empty()) {
            return "entry " + Quoted(entry.name) + " " + why;
        }
        if (!seen.emplace(entry.name, info.entries.size()).second) {
            return "entry " + Quoted(entry.name) +
                   " appears more than once; the installer would keep only the last one";
        }
        if (std::string err = CheckLocalHeader(archive, end, entry, localOffset); !err.empty()) {
            return err;
        }
        info.entries.push_back(std::move(entry));
        pos += CENTRAL_HEADER_LEN + nameLen + extraLen + commentLen;
    }
    // Catches a count that was cut to 16 bits: 70,000 entries would read as 4,464 and leave most
    // of the directory unread.
    if (pos != dir.size()) return "the central directory holds more than its entry count says";
    return "";
}

}  // namespace

// Follows the path element by element and tracks the depth below the extraction folder. "a/../b"
// goes 1, 0, 1 and passes; "a/../../b" reaches -1 and is refused; "a/.." ends at 0 and names the
// folder itself.
std::string CheckEntryName(const std::string& name) {
    if (name.empty()) return "has an empty name";
    if (name.find('\0') != std::string::npos) return "has a NUL byte in its name";
    if (name.front() == '/') return "is an absolute path";
    int depth = 0;
    size_t pos = 0;
    // pos may equal the size after a trailing slash. That yields one empty element, which is
    // skipped, and then the loop ends.
    while (pos <= name.size()) {
        size_t next = name.find('/', pos);
        if (next == std::string::npos) next = name.size();
        const std::string elem = name.substr(pos, next - pos);
        pos = next + 1;
        if (elem.empty() || elem == ".") continue;
        if (elem == "..") {
            if (--depth < 0) return "escapes the extraction folder";
        } else {
            ++depth;
        }
    }
    if (depth == 0) return "names the extraction folder itself";
    return "";
}

// On an error, info may already hold the entries read before it, so the list is complete only when
// the result is empty.
std::string InspectArchive(int fd, const std::string& path, uint64_t start, uint64_t length,
                           ArchiveInfo& info) {
    const ArchiveReader archive(fd, path, start, length);
    EndRecord end;
    if (std::string err = FindEndRecord(archive, end); !err.empty()) return err;
    if (std::string err = CheckEndRecord(archive, end); !err.empty()) return err;
    return ReadCentralDirectory(archive, end, info);
}

// Needs the list that InspectArchive fills. Names are compared whole, so a tool in a subfolder, or
// a folder entry with its trailing slash, does not count.
std::string CheckCompanionTools(const ArchiveInfo& info) {
    for (const char* tool : COMPANION_TOOLS) {
        const auto it = std::find_if(info.entries.begin(), info.entries.end(),
                                     [&](const ArchiveEntry& e) { return e.name == tool; });
        if (it == info.entries.end()) {
            return "companion tool " + std::string(tool) + " is missing at the archive root";
        }
        // An archive not made on Unix has mode 0 for its entries and therefore fails here too.
        if ((it->unixMode & S_IXUSR) == 0) {
            return "companion tool " + std::string(tool) +
                   " is not executable in the archive (no Unix execute permission)";
        }
    }
    return "";
}
