/*
 * Gets an entry's bytes out of the archive by two routes that end in the same size and CRC-32
 * checks. EntryInflater works in memory: Inflate reads header and data into the caller's region,
 * InflateRead takes bytes already read, and both hand over to Unpack. EntryStreamer first finds
 * where the data starts, then copies or inflates it to a file in pieces. Errors travel as strings,
 * where empty means success. Both routes take the method and the sizes from the entry as given, so
 * EntryUnusableReason has to be asked first.
 */
#include "installer/engine/entry_data.h"

#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_io.h"
#include "base/fs_error.h"
#include "installer/engine/crc32.h"
#include "installer/engine/deflate_stream.h"

namespace {

constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATE = 8;
// Sizes beyond any real memory; sums of them stay clear of overflow.
constexpr uint64_t UNHOLDABLE = uint64_t{1} << 48;

std::string TruncatedError(const ZipEntry& entry) {
    return EntryError(entry, "the archive ends inside its data (truncated archive)");
}

std::string CorruptError(const ZipEntry& entry) {
    return EntryError(entry, "compressed data is corrupt");
}

std::string CrcError(const ZipEntry& entry) {
    return EntryError(entry, "CRC-32 mismatch, the data is corrupt");
}

std::string SizeError(const ZipEntry& entry) {
    return EntryError(entry,
                      "unpacked size differs from the archive's record, the data is corrupt");
}

// Subtracting after the first test keeps huge recorded sizes from wrapping a sum. With an archive
// of 1000 bytes and data at 900, a packed size of 100 passes and 101 is truncated.
std::string CheckRange(const ArchiveSource& archive, const ZipEntry& entry, uint64_t dataOffset) {
    if (dataOffset > archive.size || entry.compressedSize > archive.size - dataOffset) {
        return TruncatedError(entry);
    }
    return "";
}

// Reads the local header together with what follows it, as far as want bytes. On success
// *dataStart is the data's position in buf; *got how many bytes were read in all.
std::string ReadHeaderAndData(const ArchiveSource& archive, const ZipEntry& entry, uint8_t* buf,
                              size_t want, uint64_t* dataStart, size_t* got) {
    // The read may come back short near the end of the archive without an error, so the header is
    // parsed from *got bytes, not want.
    std::string err =
        PreadFull(archive.fd, buf, want, static_cast<off_t>(entry.headerOffset), got, archive.path);
    if (!err.empty()) return EntryError(entry, err);
    err = ParseLocalHeader(buf, *got, dataStart);
    if (!err.empty()) return EntryError(entry, err);
    return CheckRange(archive, entry, entry.headerOffset + *dataStart);
}

}  // namespace

std::string EntryError(const ZipEntry& entry, const std::string& what) {
    return "entry \"" + entry.name + "\": " + what;
}

std::string EntryUnusableReason(const ZipEntry& entry) {
    if (entry.IsEncrypted()) return EntryError(entry, "encrypted entries are not supported");
    if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATE) {
        return EntryError(entry, "unsupported compression method " + std::to_string(entry.method));
    }
    // The code below depends on this equality: Inflate reads compressedSize bytes of a stored
    // entry, while the CRC and CopyStored run over uncompressedSize.
    if (entry.method == METHOD_STORED && entry.compressedSize != entry.uncompressedSize) {
        return EntryError(entry, "stored entry with differing sizes, the archive is corrupt");
    }
    return "";
}

uint64_t RegionSize(const ZipEntry& entry) {
    // Testing each size before adding keeps the sum below from wrapping; the capped result is
    // meant to be refused as too large, not allocated.
    if (entry.uncompressedSize > UNHOLDABLE || entry.compressedSize > UNHOLDABLE) {
        return UNHOLDABLE;
    }
    // With a hint of 100, 1000 bytes unpacked and 400 packed, a deflated entry needs 1500 bytes; a
    // stored entry of 1000 needs 1100, as it stays where it was read.
    return entry.headerReadHint + entry.uncompressedSize +
           (entry.method == METHOD_DEFLATE ? entry.compressedSize : 0);
}

std::string FindDataOffset(const ArchiveSource& archive, const ZipEntry& entry,
                           uint64_t* dataOffset) {
    uint8_t header[LOCAL_HEADER_FIXED_LEN];
    size_t got = 0;
    uint64_t headerLen = 0;
    // Only the fixed part of the header is read, so the data position it yields may lie beyond the
    // bytes in the buffer.
    std::string err = ReadHeaderAndData(archive, entry, header, sizeof header, &headerLen, &got);
    if (!err.empty()) return err;
    *dataOffset = entry.headerOffset + headerLen;
    return "";
}

// A failed allocation leaves a null pointer, which Decompress reports; stored entries never reach
// that check and still work.
EntryInflater::EntryInflater() : decompressor_(libdeflate_alloc_decompressor()) {}

EntryInflater::~EntryInflater() { libdeflate_free_decompressor(decompressor_); }

std::string EntryInflater::Inflate(const ArchiveSource& archive, const ZipEntry& entry,
                                   uint8_t* region, const uint8_t** data) {
    // One read for the local header and the data behind it: for a stored entry straight
    // where it stays, for a deflated one behind the room of the unpacked bytes.
    const bool stored = entry.method == METHOD_STORED;
    const size_t packed = entry.compressedSize;
    // With 1000 bytes unpacked, output takes region bytes 0 to 999 and input starts at 1000, so
    // inflating never overwrites packed bytes still to be read.
    uint8_t* in = stored ? region : region + entry.uncompressedSize;
    const size_t room = entry.headerReadHint;
    size_t got = 0;
    uint64_t dataStart = 0;
    std::string err = ReadHeaderAndData(archive, entry, in, room + packed, &dataStart, &got);
    if (!err.empty()) return err;
    const uint8_t* packedData = in + dataStart;
    // With room 100, 400 bytes packed and data at 130, the first read of 500 bytes holds just 370
    // of the data. The second read overwrites the header at in, so the data fits without a larger
    // region.
    if (dataStart > room) {
        // A local header longer than its room: read the data again, where it belongs.
        err = PreadFull(archive.fd, in, packed, static_cast<off_t>(entry.headerOffset + dataStart),
                        &got, archive.path);
        if (!err.empty()) return EntryError(entry, err);
        if (got != packed) return TruncatedError(entry);
        packedData = in;
    } else if (got < dataStart + packed) {
        // The hint may ask for bytes past the entry, so a short read counts as truncation only
        // when it misses part of the data.
        return TruncatedError(entry);
    }
    return Unpack(entry, packedData, region, data);
}

std::optional<std::string> EntryInflater::InflateRead(const ArchiveSource& archive,
                                                      const ZipEntry& entry, const uint8_t* bytes,
                                                      size_t available, uint8_t* region,
                                                      const uint8_t** data) {
    uint64_t dataStart = 0;
    // The parse error is dropped because nullopt sends the caller to Inflate. A returned string is
    // final: empty for success, otherwise the error.
    if (!ParseLocalHeader(bytes, available, &dataStart).empty()) return std::nullopt;
    if (dataStart > available || entry.compressedSize > available - dataStart) return std::nullopt;
    std::string err = CheckRange(archive, entry, entry.headerOffset + dataStart);
    if (!err.empty()) return err;
    return Unpack(entry, bytes + dataStart, region, data);
}

std::string EntryInflater::Unpack(const ZipEntry& entry, const uint8_t* packedData, uint8_t* region,
                                  const uint8_t** data) {
    if (entry.method == METHOD_STORED) {
        *data = packedData;
    } else {
        *data = region;
        std::string err = Decompress(entry, packedData, entry.compressedSize, region);
        if (!err.empty()) return err;
    }
    // For a stored entry this reads uncompressedSize bytes from packedData, of which
    // compressedSize were checked to be there.
    if (Crc32(0, *data, entry.uncompressedSize) != entry.crc32) return CrcError(entry);
    return "";
}

std::string EntryInflater::Decompress(const ZipEntry& entry, const uint8_t* in, size_t inSize,
                                      uint8_t* out) {
    if (decompressor_ == nullptr) return EntryError(entry, "cannot start the decompressor");
    size_t produced = 0;
    // Passing &produced makes libdeflate accept a stream that ends early and report its length, so
    // the comparison below catches it. Too much output shows up as insufficient space instead.
    const libdeflate_result rc = libdeflate_deflate_decompress(decompressor_, in, inSize, out,
                                                               entry.uncompressedSize, &produced);
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) return SizeError(entry);
    if (rc != LIBDEFLATE_SUCCESS) return CorruptError(entry);
    if (produced != entry.uncompressedSize) return SizeError(entry);
    return "";
}

EntryStreamer::EntryStreamer(StreamOptions options) : options_(options) {}

EntryStreamer::~EntryStreamer() = default;

std::string EntryStreamer::Extract(const ArchiveSource& archive, const ZipEntry& entry, int outFd,
                                   const std::string& outPath, std::span<uint8_t> memory) {
    uint64_t dataOffset = 0;
    std::string err = FindDataOffset(archive, entry, &dataOffset);
    if (!err.empty()) return err;
    // Both the stored copy and the single-threaded inflater use this memory; the parallel one is
    // not given it.
    memory = WorkingMemory(memory, DeflateStream::WORKING_MEMORY, &ownMemory_);
    uint32_t crc = 0;
    if (entry.method == METHOD_STORED) {
        err = CopyStored(archive, entry, dataOffset, outFd, outPath, memory, &crc);
        if (!err.empty()) return err;
    } else {
        DeflateStream::Result r;
        // The limit is inclusive: at the default, an entry of exactly 67108864 packed bytes goes
        // to ParallelInflate, which is built anew for each entry. The DeflateStream below is kept
        // and reused.
        if (entry.compressedSize >= options_.parallelFrom) {
            ParallelInflate parallel(options_.parallel);
            r = parallel.Run(archive.fd, archive.path, dataOffset, entry.compressedSize, outFd,
                             outPath, entry.uncompressedSize);
        } else {
            if (!inflater_) inflater_ = std::make_unique<DeflateStream>();
            r = inflater_->Run(archive.fd, archive.path, dataOffset, entry.compressedSize, outFd,
                               outPath, entry.uncompressedSize, memory);
        }
        // These flags come before the error text because DeflateStream leaves that text empty when
        // it sets one of them.
        if (r.corrupt) return CorruptError(entry);
        if (r.tooLong) return SizeError(entry);
        if (!r.error.empty()) return r.readFailed ? EntryError(entry, r.error) : r.error;
        if (r.produced != entry.uncompressedSize) return SizeError(entry);
        crc = r.crc;
    }
    // The bytes are already in outFd by now, so after a mismatch, as after other late errors, the
    // caller is left with a written file it must not use.
    if (crc != entry.crc32) return CrcError(entry);
    return "";
}

std::string EntryStreamer::CopyStored(const ArchiveSource& archive, const ZipEntry& entry,
                                      uint64_t dataOffset, int outFd, const std::string& outPath,
                                      std::span<uint8_t> buffer, uint32_t* crc) {
    uint64_t done = 0;
    // An empty entry skips the loop and leaves *crc at the caller's 0, which is the CRC-32 of no
    // data.
    while (done < entry.uncompressedSize) {
        // A 1000-byte buffer takes a 2500-byte entry in steps of 1000, 1000 and 500. The buffer
        // must not be empty, or done would never advance.
        const size_t want = std::min<uint64_t>(buffer.size(), entry.uncompressedSize - done);
        size_t got = 0;
        std::string err = PreadFull(archive.fd, buffer.data(), want,
                                    static_cast<off_t>(dataOffset + done), &got, archive.path);
        if (!err.empty()) return EntryError(entry, err);
        if (got != want) return TruncatedError(entry);
        *crc = Crc32(*crc, buffer.data(), got);
        err = WriteAll(outFd, buffer.data(), got, outPath);
        if (!err.empty()) return err;
        done += got;
    }
    return "";
}
