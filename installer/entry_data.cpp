#include "installer/entry_data.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "installer/file_io.h"
#include "installer/fs_error.h"

namespace {

constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATE = 8;
constexpr size_t STREAM_CHUNK = 1 << 20;
// Packed data up to this size is read into the entry's region behind the unpacked data;
// larger packed data is mapped from the archive for the time of its inflation.
constexpr uint64_t SMALL_PACKED_LEN = 1 << 20;
// Sizes beyond any real memory; sums of them stay clear of overflow.
constexpr uint64_t UNHOLDABLE = uint64_t{1} << 48;

bool PackedInRegion(const ZipEntry& entry) {
    return entry.method == METHOD_DEFLATE && entry.compressedSize <= SMALL_PACKED_LEN;
}

std::string TruncatedError(const ZipEntry& entry) {
    return EntryError(entry, "the archive ends inside its data (truncated archive)");
}

std::string CrcError(const ZipEntry& entry) {
    return EntryError(entry, "CRC-32 mismatch, the data is corrupt");
}

// Serves both directions: data that unpacks to more than the recorded size and data that ends
// short of it.
std::string SizeError(const ZipEntry& entry) {
    return EntryError(entry,
                      "unpacked size differs from the archive's record, the data is corrupt");
}

std::string CheckRange(const ArchiveSource& archive, const ZipEntry& entry, uint64_t dataOffset) {
    // Subtracting instead of adding keeps a huge compressedSize from wrapping around, and the
    // first test keeps the subtraction from going below zero. With a size of 1000 and data at 900,
    // 100 packed bytes pass and 101 are refused.
    if (dataOffset > archive.size || entry.compressedSize > archive.size - dataOffset) {
        return TruncatedError(entry);
    }
    return "";
}

// Reads the local header together with what follows it, as far as want bytes. On success
// *dataStart is the data's position in buf; *got how many bytes were read in all.
std::string ReadHeaderAndData(const ArchiveSource& archive, const ZipEntry& entry, uint8_t* buf,
                              size_t want, uint64_t* dataStart, size_t* got) {
    std::string err =
        PreadFull(archive.fd, buf, want, static_cast<off_t>(entry.headerOffset), got, archive.path);
    if (!err.empty()) return EntryError(entry, err);
    // A short read is no error yet: only the bytes that arrived are parsed, and callers that need
    // the data compare got themselves.
    err = ParseLocalHeader(buf, *got, dataStart);
    if (!err.empty()) return EntryError(entry, err);
    return CheckRange(archive, entry, entry.headerOffset + *dataStart);
}

struct ZStream {
    z_stream stream{};
    bool ready = false;
    ZStream() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~ZStream() {
        if (ready) inflateEnd(&stream);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
};

class Mapping {
  public:
    Mapping(int fd, uint64_t offset, size_t length) {
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        const uint64_t start = offset / page * page;
        length_ = length + (offset - start);
        void* p = mmap(nullptr, length_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd,
                       static_cast<off_t>(start));
        if (p == MAP_FAILED) {
            error_ = errno;
            return;
        }
        base_ = static_cast<uint8_t*>(p);
        data_ = base_ + (offset - start);
    }
    ~Mapping() {
        if (base_ != nullptr) munmap(base_, length_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const uint8_t* Data() const { return data_; }
    int Error() const { return error_; }

  private:
    uint8_t* base_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t length_ = 0;
    int error_ = 0;
};

}  // namespace

std::string EntryError(const ZipEntry& entry, const std::string& what) {
    return "entry \"" + entry.name + "\": " + what;
}

std::string EntryUnusableReason(const ZipEntry& entry) {
    if (!entry.openError.empty()) return EntryError(entry, entry.openError);
    if (entry.IsEncrypted()) return EntryError(entry, "encrypted entries are not supported");
    if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATE) {
        return EntryError(entry, "unsupported compression method " + std::to_string(entry.method));
    }
    if (entry.method == METHOD_STORED && entry.compressedSize != entry.uncompressedSize) {
        return EntryError(entry, "stored entry with differing sizes, the archive is corrupt");
    }
    return "";
}

size_t HeaderRoom(const ZipEntry& entry) {
    return entry.dataOffsetKnown ? 0 : entry.headerReadHint;
}

uint64_t RegionSize(const ZipEntry& entry) {
    if (entry.uncompressedSize > UNHOLDABLE || entry.compressedSize > UNHOLDABLE) {
        return UNHOLDABLE;
    }
    return HeaderRoom(entry) + entry.uncompressedSize +
           (PackedInRegion(entry) ? entry.compressedSize : 0);
}

uint64_t MappedSize(const ZipEntry& entry) {
    if (entry.method != METHOD_DEFLATE || PackedInRegion(entry)) return 0;
    return std::min(entry.compressedSize, UNHOLDABLE);
}

std::string FindDataOffset(const ArchiveSource& archive, const ZipEntry& entry,
                           uint64_t* dataOffset) {
    if (entry.dataOffsetKnown) {
        *dataOffset = entry.dataOffset;
        return CheckRange(archive, entry, *dataOffset);
    }
    uint8_t header[LOCAL_HEADER_FIXED_LEN];
    size_t got = 0;
    uint64_t headerLen = 0;
    std::string err = ReadHeaderAndData(archive, entry, header, sizeof header, &headerLen, &got);
    if (!err.empty()) return err;
    *dataOffset = entry.headerOffset + headerLen;
    return "";
}

// A failed allocation leaves a null pointer that Decompress reports, so stored entries still work
// without a decompressor.
EntryInflater::EntryInflater() : decompressor_(libdeflate_alloc_decompressor()) {}

EntryInflater::~EntryInflater() { libdeflate_free_decompressor(decompressor_); }

std::string EntryInflater::Inflate(const ArchiveSource& archive, const ZipEntry& entry,
                                   uint8_t* region, const uint8_t** data) {
    std::string err;
    if (entry.method == METHOD_STORED) {
        err = ReadStored(archive, entry, region, data);
    } else {
        *data = region;
        err = PackedInRegion(entry) ? InflateSmall(archive, entry, region)
                                    : InflateLarge(archive, entry, region);
    }
    if (!err.empty()) return err;
    if (libdeflate_crc32(0, *data, entry.uncompressedSize) != entry.crc32) return CrcError(entry);
    return "";
}

std::string EntryInflater::ReadStored(const ArchiveSource& archive, const ZipEntry& entry,
                                      uint8_t* region, const uint8_t** data) {
    const size_t size = entry.uncompressedSize;
    size_t got = 0;
    if (!entry.dataOffsetKnown) {
        // One read for the header and the data behind it, straight into the region.
        uint64_t dataStart = 0;
        std::string err =
            ReadHeaderAndData(archive, entry, region, HeaderRoom(entry) + size, &dataStart, &got);
        if (!err.empty()) return err;
        if (dataStart <= HeaderRoom(entry)) {
            if (got < dataStart + size) return TruncatedError(entry);
            *data = region + dataStart;
            return "";
        }
    }
    uint64_t dataOffset = 0;
    std::string err = FindDataOffset(archive, entry, &dataOffset);
    if (!err.empty()) return err;
    err = PreadFull(archive.fd, region, size, static_cast<off_t>(dataOffset), &got, archive.path);
    if (!err.empty()) return EntryError(entry, err);
    if (got != size) return TruncatedError(entry);
    *data = region;
    return "";
}

std::string EntryInflater::InflateSmall(const ArchiveSource& archive, const ZipEntry& entry,
                                        uint8_t* region) {
    // The packed bytes (with the local header in front) go behind the unpacked data.
    const size_t packed = entry.compressedSize;
    uint8_t* in = region + entry.uncompressedSize;
    size_t got = 0;
    if (!entry.dataOffsetKnown) {
        uint64_t dataStart = 0;
        std::string err =
            ReadHeaderAndData(archive, entry, in, HeaderRoom(entry) + packed, &dataStart, &got);
        if (!err.empty()) return err;
        if (dataStart <= HeaderRoom(entry)) {
            if (got < dataStart + packed) return TruncatedError(entry);
            return Decompress(entry, in + dataStart, packed, region);
        }
    }
    uint64_t dataOffset = 0;
    std::string err = FindDataOffset(archive, entry, &dataOffset);
    if (!err.empty()) return err;
    err = PreadFull(archive.fd, in, packed, static_cast<off_t>(dataOffset), &got, archive.path);
    if (!err.empty()) return EntryError(entry, err);
    if (got != packed) return TruncatedError(entry);
    return Decompress(entry, in, packed, region);
}

std::string EntryInflater::InflateLarge(const ArchiveSource& archive, const ZipEntry& entry,
                                        uint8_t* out) {
    uint64_t dataOffset = 0;
    std::string err = FindDataOffset(archive, entry, &dataOffset);
    if (!err.empty()) return err;
    std::lock_guard lock(*archive.largeInputMutex);
    Mapping packed(archive.fd, dataOffset, entry.compressedSize);
    if (packed.Error() != 0)
        return EntryError(entry, FsError("mmap", archive.path, packed.Error()));
    return Decompress(entry, packed.Data(), entry.compressedSize, out);
}

std::string EntryInflater::Decompress(const ZipEntry& entry, const uint8_t* in, size_t inSize,
                                      uint8_t* out) {
    if (decompressor_ == nullptr) return EntryError(entry, "cannot start the decompressor");
    size_t produced = 0;
    const libdeflate_result rc = libdeflate_deflate_decompress(decompressor_, in, inSize, out,
                                                               entry.uncompressedSize, &produced);
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) return SizeError(entry);
    if (rc != LIBDEFLATE_SUCCESS) return EntryError(entry, "compressed data is corrupt");
    if (produced != entry.uncompressedSize) return SizeError(entry);
    return "";
}

EntryStreamer::EntryStreamer() : in_(STREAM_CHUNK), out_(STREAM_CHUNK) {}

std::string EntryStreamer::Extract(const ArchiveSource& archive, const ZipEntry& entry, int outFd,
                                   const std::string& outPath) {
    uint64_t dataOffset = 0;
    std::string err = FindDataOffset(archive, entry, &dataOffset);
    if (!err.empty()) return err;
    uint32_t crc = 0;
    err = entry.method == METHOD_STORED
              ? CopyStored(archive, entry, dataOffset, outFd, outPath, &crc)
              : Inflate(archive, entry, dataOffset, outFd, outPath, &crc);
    if (!err.empty()) return err;
    if (crc != entry.crc32) return CrcError(entry);
    return "";
}

std::string EntryStreamer::CopyStored(const ArchiveSource& archive, const ZipEntry& entry,
                                      uint64_t dataOffset, int outFd, const std::string& outPath,
                                      uint32_t* crc) {
    uint64_t done = 0;
    while (done < entry.uncompressedSize) {
        const size_t want = std::min<uint64_t>(in_.size(), entry.uncompressedSize - done);
        size_t got = 0;
        std::string err = PreadFull(archive.fd, in_.data(), want,
                                    static_cast<off_t>(dataOffset + done), &got, archive.path);
        if (!err.empty()) return EntryError(entry, err);
        if (got != want) return TruncatedError(entry);
        *crc = libdeflate_crc32(*crc, in_.data(), got);
        err = WriteAll(outFd, in_.data(), got, outPath);
        if (!err.empty()) return err;
        done += got;
    }
    return "";
}

std::string EntryStreamer::Inflate(const ArchiveSource& archive, const ZipEntry& entry,
                                   uint64_t dataOffset, int outFd, const std::string& outPath,
                                   uint32_t* crc) {
    ZStream z;
    if (!z.ready) return EntryError(entry, "cannot start the decompressor");
    uint64_t readSoFar = 0;
    uint64_t written = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.stream.avail_in == 0) {
            if (readSoFar == entry.compressedSize) return TruncatedError(entry);
            const size_t want = std::min<uint64_t>(in_.size(), entry.compressedSize - readSoFar);
            size_t got = 0;
            std::string err =
                PreadFull(archive.fd, in_.data(), want, static_cast<off_t>(dataOffset + readSoFar),
                          &got, archive.path);
            if (!err.empty()) return EntryError(entry, err);
            if (got != want) return TruncatedError(entry);
            readSoFar += got;
            z.stream.next_in = in_.data();
            z.stream.avail_in = static_cast<uInt>(got);
        }
        z.stream.next_out = out_.data();
        z.stream.avail_out = static_cast<uInt>(out_.size());
        rc = inflate(&z.stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            return EntryError(entry, "compressed data is corrupt");
        }
        const size_t produced = out_.size() - z.stream.avail_out;
        written += produced;
        if (written > entry.uncompressedSize) return SizeError(entry);
        *crc = libdeflate_crc32(*crc, out_.data(), produced);
        std::string err = WriteAll(outFd, out_.data(), produced, outPath);
        if (!err.empty()) return err;
    }
    if (written != entry.uncompressedSize) return SizeError(entry);
    return "";
}
