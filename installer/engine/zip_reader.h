// Reads a ZIP archive's central directory one record at a time, ZIP64 included, so that the
// entries can be extracted while the directory is read and memory does not grow with their
// number. The data itself is read and inflated elsewhere, by several workers at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_descriptor.h"

struct ZipEntry {
    std::string name;
    uint16_t method = 0;  // 0 stored, 8 deflate
    uint16_t flags = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    // Where the entry's local header starts in the file; the data follows the header.
    uint64_t headerOffset = 0;
    // How many bytes to read at headerOffset to take in the local header at one go.
    uint32_t headerReadHint = 0;
    bool isFolder = false;
    mode_t mode = 0;  // permission bits to create the entry with (before the creation mask)
    // Kept for tools that check an archive before it ships; extraction ignores both.
    uint16_t diskStart = 0;     // the disk of a split archive the entry starts on
    bool nameCutShort = false;  // the recorded name holds a zero byte; name is what precedes it

    bool IsEncrypted() const { return (flags & 1) != 0; }
};

// What the end records say besides where the directory is, as far as Open got. Extraction
// ignores it; tools that check an archive before it ships read it.
struct ZipEndRecord {
    bool searched = false;  // the end of the file was read and searched for the end record
    bool found = false;
    uint64_t pos = 0;  // in the file
    uint16_t commentLength = 0;
    uint32_t disk = 0;           // this disk's number
    uint32_t directoryDisk = 0;  // the disk the directory starts on
    uint64_t diskEntries = 0;    // entries on this disk
    // The directory's size or offset is left to a Zip64 end record.
    bool zip64Marked = false;
    bool locatorFound = false;
    uint32_t zip64Disk = 0;      // the locator's: the disk that holds the Zip64 end record
    uint32_t diskCount = 1;      // the locator's: how many disks the archive spans
    uint64_t zip64Recorded = 0;  // where the locator says the Zip64 end record is
    bool zip64Found = false;
    uint64_t zip64Pos = 0;  // where it was found, in the file
};

// The central directory of an archive file. The end record may be followed by extra bytes
// (the installer's trailer), and the archive may sit behind extra bytes at the file's start:
// offsets are corrected by the distance between where the directory is recorded to be and
// where it is found.
class ZipDirectory {
  public:
    // Finds the end record (searching backwards from the end of the file) and the directory.
    std::string Open(const std::string& path);
    // The same on a file already open (a file being written, say); path names it in errors.
    std::string Open(int fd, const std::string& path);

    uint64_t Count() const { return count_; }
    // Where the archive starts in the file: the bytes found in front of it.
    uint64_t ArchiveStart() const { return shift_; }
    // Where the directory is in the file, and its size as recorded.
    uint64_t DirectoryStart() const { return dirStart_; }
    uint64_t DirectorySize() const { return dirSize_; }
    const ZipEndRecord& End() const { return end_; }
    // Bytes of directory records that Next has read since the start.
    uint64_t DirectoryBytesRead() const { return recordBytes_; }
    // Next failed on an entry's Zip64 extra field (the entry's name was read).
    bool Zip64ExtraDamaged() const { return zip64ExtraDamaged_; }

    // Reads the next record into *entry; false after the last one or on an error (then
    // *error is set).
    bool Next(ZipEntry* entry, std::string* error);

    // Starts again at the first record.
    void Rewind();

  private:
    std::string Open(FileDescriptor fd, const std::string& path);
    std::string FindEnd();
    std::string ReadZip64End(uint64_t locatorPos, uint64_t* recordPos);
    // Makes at least n bytes of the directory available at buffer_[bufferPos_].
    bool Fill(size_t n);
    std::string Damaged() const;

    std::string path_;
    FileDescriptor fd_;
    uint64_t fileSize_ = 0;
    uint64_t count_ = 0;
    uint64_t dirStart_ = 0;  // in the file
    uint64_t dirSize_ = 0;
    uint64_t shift_ = 0;  // added to every recorded offset
    ZipEndRecord end_;

    uint64_t read_ = 0;  // records read since the start
    uint64_t recordBytes_ = 0;
    bool zip64ExtraDamaged_ = false;
    std::vector<uint8_t> buffer_;
    size_t bufferPos_ = 0;
    size_t bufferLen_ = 0;
    uint64_t bufferFileEnd_ = 0;  // file offset just past what buffer_ holds
};

// Reads every entry of the archive at path, in order (for tools and tests).
std::string ReadZipDirectory(const std::string& path, std::vector<ZipEntry>* entries);

// Permission bits to create an entry with. Files: the Unix bits of the external attributes
// when the entry was made on a Unix system and recorded them, else 0644. Folders: 0777 when
// made on Unix (like the folders created on demand), else 0755.
mode_t EntryMode(uint16_t versionMadeBy, uint32_t externalAttrs, bool isFolder);

// True when the entry describes a folder: a trailing slash, or a folder type in its
// Unix mode or its MS-DOS attributes.
bool IsFolderEntry(const std::string& name, uint16_t versionMadeBy, uint32_t externalAttrs);

// Checks the local header at the start of bytes (n of them, at least 30 needed) and gives
// its length, i.e. where the entry's data begins relative to the header.
std::string ParseLocalHeader(const uint8_t* bytes, size_t n, uint64_t* headerLen);
inline constexpr size_t LOCAL_HEADER_FIXED_LEN = 30;
