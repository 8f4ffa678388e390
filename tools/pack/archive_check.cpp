#include "archive_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "file_io.h"
#include "installer/engine/entry_data.h"
#include "installer/engine/extract_tree.h"

namespace {

constexpr uint64_t END_RECORD_LEN = 22;
constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATE = 8;

constexpr const char* SPLIT = "split (multi-volume) archives are not supported";
constexpr const char* NO_END_RECORD =
    "not a ZIP archive (no end of central directory record at its end)";
constexpr const char* NOT_AT_START =
    "the archive does not start at its first byte (data before it or inside it); offsets "
    "must count from the archive's own start";
constexpr const char* NO_ZIP64_RECORD =
    "the archive does not start at its first byte (no Zip64 end record where its locator "
    "says); offsets must count from the archive's own start";
constexpr const char* DAMAGED = "the central directory is damaged";

// Where the archive lies in its file: [start, end).
struct Span {
    uint64_t start;
    uint64_t end;
};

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

std::string EntryText(const std::string& name, const std::string& what) {
    return "entry " + Quoted(name) + " " + what;
}

// Why the installer's reader could not open the archive, told from how far it got with the
// end records; its own text when it did not get as far as reading them.
std::string OpenFailure(const ZipDirectory& dir, const std::string& readerError) {
    const ZipEndRecord& end = dir.End();
    if (!end.searched) return readerError;
    if (!end.found) return NO_END_RECORD;
    if (end.zip64Marked && !end.locatorFound) {
        return "the end record is marked ZIP64 but has no Zip64 end record";
    }
    if (end.locatorFound && !end.zip64Found) return NO_ZIP64_RECORD;
    // The directory, as recorded, would not end where the end records begin.
    return NOT_AT_START;
}

// The end records must describe one archive that starts at span.start and ends with them.
// The installer's reader would also take an archive behind other bytes, or followed by some.
std::string CheckEndRecords(const ZipDirectory& dir, Span span) {
    const ZipEndRecord& end = dir.End();
    if (end.locatorFound && (end.zip64Disk != 0 || end.diskCount != 1)) return SPLIT;
    if (end.zip64Found && end.zip64Pos != span.start + end.zip64Recorded) return NO_ZIP64_RECORD;
    if (end.disk != 0 || end.directoryDisk != 0 || end.diskEntries != dir.Count()) return SPLIT;
    if (end.commentLength != 0) return "the archive has a comment; a package needs an empty one";
    if (end.pos + END_RECORD_LEN != span.end) return NO_END_RECORD;
    if (dir.ArchiveStart() != span.start) return NOT_AT_START;
    return "";
}

// The installer's refusal of the entry's data, in the packer's words for the cases that
// product teams meet.
std::string CheckUsable(const ZipEntry& entry) {
    std::string reason = EntryUnusableReason(entry);
    if (reason.empty()) return "";
    if (entry.IsEncrypted()) return EntryText(entry.name, "is encrypted");
    if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATE) {
        return EntryText(entry.name, "uses compression method " + std::to_string(entry.method) +
                                         "; only stored (0) and deflate (8) can be unpacked");
    }
    return reason;
}

// The path the installer extracts the entry to. Names it cuts short or that name its
// extraction folder itself are refused too: the entry would land elsewhere than it says,
// or nowhere.
std::string CheckPath(const ZipEntry& entry, std::string& path) {
    if (entry.nameCutShort) return EntryText(entry.name, "has a NUL byte in its name");
    if (ExtractTree::RelativePath(entry.name, &path).empty()) {
        return path == "." ? EntryText(entry.name, "names the extraction folder itself") : "";
    }
    if (entry.name.empty()) return EntryText(entry.name, "has an empty name");
    if (entry.name.front() == '/') return EntryText(entry.name, "is an absolute path");
    return EntryText(entry.name, "escapes the extraction folder");
}

// The entry's local header must be where the directory says, and its data must end before
// the directory starts.
std::string CheckLocalHeader(int fd, const std::string& path, const ZipDirectory& dir,
                             const ZipEntry& entry) {
    const uint64_t directory = dir.DirectoryStart();
    uint8_t head[LOCAL_HEADER_FIXED_LEN];
    uint64_t headerLen = 0;
    if (entry.headerOffset > directory || directory - entry.headerOffset < sizeof head ||
        !ReadAt(fd, path, entry.headerOffset, head, sizeof head).empty() ||
        !ParseLocalHeader(head, sizeof head, &headerLen).empty()) {
        return EntryText(entry.name, "has no local header where the directory says");
    }
    const uint64_t dataStart = entry.headerOffset + headerLen;
    if (dataStart > directory || entry.compressedSize > directory - dataStart) {
        return EntryText(entry.name, "runs past its space");
    }
    return "";
}

std::string CheckEntry(int fd, const std::string& path, const ZipDirectory& dir,
                       ArchiveEntry& entry) {
    if (entry.zip.diskStart != 0) return SPLIT;
    if (std::string err = CheckUsable(entry.zip); !err.empty()) return err;
    if (std::string err = CheckPath(entry.zip, entry.path); !err.empty()) return err;
    return CheckLocalHeader(fd, path, dir, entry.zip);
}

// Two entries at one path: the installer would extract both, and only one would remain.
std::string Duplicate(const ArchiveEntry& later, const ArchiveEntry& earlier) {
    if (later.zip.name == earlier.zip.name) {
        return EntryText(later.zip.name,
                         "appears more than once; the installer would keep only the last one");
    }
    return EntryText(later.zip.name, "lands where entry " + Quoted(earlier.zip.name) +
                                         " does; the installer would keep only one of them");
}

// No entry may lie inside a file entry: the installer could not create the folder it needs.
std::string CheckParents(const ArchiveInfo& info) {
    std::unordered_map<std::string, const std::string*> files;  // path -> entry name
    for (const ArchiveEntry& entry : info.entries) {
        if (!entry.zip.isFolder) files.emplace(entry.path, &entry.zip.name);
    }
    for (const ArchiveEntry& entry : info.entries) {
        for (size_t slash = entry.path.find('/'); slash != std::string::npos;
             slash = entry.path.find('/', slash + 1)) {
            const auto file = files.find(entry.path.substr(0, slash));
            if (file == files.end()) continue;
            return EntryText(entry.zip.name,
                             "lies inside entry " + Quoted(*file->second) + ", which is a file");
        }
    }
    return "";
}

std::string ReadEntries(int fd, const std::string& path, ZipDirectory& dir, ArchiveInfo& info) {
    // Each path once, by the path the installer extracts to.
    std::unordered_map<std::string, size_t> seen;
    ArchiveEntry entry;
    std::string err;
    while (dir.Next(&entry.zip, &err)) {
        if (dir.DirectoryBytesRead() > dir.DirectorySize()) return DAMAGED;
        if (std::string why = CheckEntry(fd, path, dir, entry); !why.empty()) return why;
        const auto [earlier, fresh] = seen.emplace(entry.path, info.entries.size());
        if (!fresh) return Duplicate(entry, info.entries[earlier->second]);
        info.entries.push_back(entry);
    }
    if (!err.empty()) {
        return dir.Zip64ExtraDamaged()
                   ? EntryText(entry.zip.name, "has a damaged Zip64 extra field")
                   : DAMAGED;
    }
    if (dir.DirectoryBytesRead() < dir.DirectorySize()) {
        return "the central directory holds more than its entry count says";
    }
    return CheckParents(info);
}

}  // namespace

std::string InspectArchive(int fd, const std::string& path, uint64_t start, uint64_t length,
                           ArchiveInfo& info) {
    if (length < END_RECORD_LEN) return "not a ZIP archive (too short)";
    ZipDirectory dir;
    if (std::string err = dir.Open(fd, path); !err.empty()) return OpenFailure(dir, err);
    if (std::string err = CheckEndRecords(dir, {start, start + length}); !err.empty()) return err;
    return ReadEntries(fd, path, dir, info);
}

std::string CheckCompanionTools(const ArchiveInfo& info) {
    for (const char* tool : COMPANION_TOOLS) {
        const auto it = std::find_if(info.entries.begin(), info.entries.end(),
                                     [&](const ArchiveEntry& e) { return e.path == tool; });
        if (it == info.entries.end()) {
            return "companion tool " + std::string(tool) + " is missing at the archive root";
        }
        if (it->zip.isFolder) {
            return "companion tool " + std::string(tool) +
                   " is a folder in the archive, not a file";
        }
        if ((it->zip.mode & S_IXUSR) == 0) {
            return "companion tool " + std::string(tool) +
                   " is not executable in the archive (no Unix execute permission)";
        }
    }
    return "";
}
