// Reading an archive entry's data out of the archive file: into memory with libdeflate, or
// streamed into an output file with zlib for entries too large to hold. Both check the size
// and the CRC-32 recorded in the archive.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "installer/zip_reader.h"

struct libdeflate_decompressor;

// The open archive as the readers share it.
struct ArchiveSource {
    int fd = -1;
    std::string path;
    uint64_t size = 0;
    // Held while a large packed entry is mapped, so that only one is in memory at a time.
    std::mutex* largeInputMutex = nullptr;
};

// Why an entry cannot be extracted at all (unsupported method, encryption, a bad local
// header); empty when it can.
std::string EntryUnusableReason(const ZipEntry& entry);

// "entry "NAME": what".
std::string EntryError(const ZipEntry& entry, const std::string& what);

// Room to reserve for reading an entry's local header together with its data.
size_t HeaderRoom(const ZipEntry& entry);

// Memory that EntryInflater needs for an entry: the region it fills (the unpacked data, the
// local header, and small packed data), and the packed bytes it maps from the archive
// for the time of the inflation (large packed data).
uint64_t RegionSize(const ZipEntry& entry);
uint64_t MappedSize(const ZipEntry& entry);

// Finds the offset of the entry's data, reading its local header when needed.
std::string FindDataOffset(const ArchiveSource& archive, const ZipEntry& entry,
                           uint64_t* dataOffset);

// Reads entries into memory, one at a time; each worker owns one.
class EntryInflater {
  public:
    EntryInflater();
    ~EntryInflater();
    EntryInflater(const EntryInflater&) = delete;
    EntryInflater& operator=(const EntryInflater&) = delete;

    // Fills the unpacked entry into region (RegionSize(entry) bytes); *data receives where
    // inside region the entry's bytes start.
    std::string Inflate(const ArchiveSource& archive, const ZipEntry& entry, uint8_t* region,
                        const uint8_t** data);

  private:
    std::string ReadStored(const ArchiveSource& archive, const ZipEntry& entry, uint8_t* region,
                           const uint8_t** data);
    std::string InflateSmall(const ArchiveSource& archive, const ZipEntry& entry, uint8_t* region);
    std::string InflateLarge(const ArchiveSource& archive, const ZipEntry& entry, uint8_t* out);
    std::string Decompress(const ZipEntry& entry, const uint8_t* in, size_t inSize, uint8_t* out);

    libdeflate_decompressor* decompressor_;
};

// Reads the entry in bounded chunks and writes it to outFd.
class EntryStreamer {
  public:
    EntryStreamer();
    std::string Extract(const ArchiveSource& archive, const ZipEntry& entry, int outFd,
                        const std::string& outPath);

  private:
    std::string CopyStored(const ArchiveSource& archive, const ZipEntry& entry, uint64_t dataOffset,
                           int outFd, const std::string& outPath, uint32_t* crc);
    std::string Inflate(const ArchiveSource& archive, const ZipEntry& entry, uint64_t dataOffset,
                        int outFd, const std::string& outPath, uint32_t* crc);

    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
};
