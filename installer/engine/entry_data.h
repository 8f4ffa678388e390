// Reading an archive entry's data out of the archive file: into memory with libdeflate, or
// streamed into an output file for entries too large to hold. Both check the size and the
// CRC-32 recorded in the archive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/huge_buffer.h"
#include "installer/engine/parallel_inflate.h"
#include "installer/engine/zip_reader.h"

struct libdeflate_decompressor;
class DeflateStream;

// The open archive as the readers share it.
struct ArchiveSource {
    int fd = -1;
    std::string path;
    uint64_t size = 0;
};

// Why an entry cannot be extracted at all (unsupported method, encryption); empty when it
// can.
std::string EntryUnusableReason(const ZipEntry& entry);

// "entry "NAME": what".
std::string EntryError(const ZipEntry& entry, const std::string& what);

// Memory that EntryInflater needs for an entry: the unpacked data, the local header and the
// packed data behind it.
uint64_t RegionSize(const ZipEntry& entry);

// Finds the offset of the entry's data by reading its local header.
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
    // The same for an entry whose bytes were read already: bytes holds the archive from the
    // entry's local header on, available bytes of it. A stored entry's *data then points
    // into bytes. Nothing (and nothing done) when they do not hold a whole local header
    // and the packed data behind it: Inflate reads the entry then, and reports what is wrong.
    std::optional<std::string> InflateRead(const ArchiveSource& archive, const ZipEntry& entry,
                                           const uint8_t* bytes, size_t available, uint8_t* region,
                                           const uint8_t** data);

  private:
    // Unpacks the packed data (a stored entry's bytes are used where they are) and checks
    // the CRC-32.
    std::string Unpack(const ZipEntry& entry, const uint8_t* packedData, uint8_t* region,
                       const uint8_t** data);
    std::string Decompress(const ZipEntry& entry, const uint8_t* in, size_t inSize, uint8_t* out);

    libdeflate_decompressor* decompressor_;
};

// How EntryStreamer inflates: deflated entries that pack to at least parallelFrom bytes
// are inflated on more than one thread where their stream allows it. Smaller entries are
// streamed on one: the other workers' entries keep the cores busy meanwhile, and the
// pieces held in memory would add to the extraction's memory.
struct StreamOptions {
    uint64_t parallelFrom = uint64_t{64} << 20;
    ParallelInflateOptions parallel;
};

// Reads the entry in bounded chunks and writes it to outFd.
class EntryStreamer {
  public:
    explicit EntryStreamer(StreamOptions options = {});
    ~EntryStreamer();
    // Works in memory when that holds at least DeflateStream::WORKING_MEMORY bytes (memory
    // the caller has to spare), else in memory of its own, kept for the next entry.
    std::string Extract(const ArchiveSource& archive, const ZipEntry& entry, int outFd,
                        const std::string& outPath, std::span<uint8_t> memory = {});

  private:
    std::string CopyStored(const ArchiveSource& archive, const ZipEntry& entry, uint64_t dataOffset,
                           int outFd, const std::string& outPath, std::span<uint8_t> buffer,
                           uint32_t* crc);

    const StreamOptions options_;
    HugeBuffer ownMemory_;
    std::unique_ptr<DeflateStream> inflater_;
};
