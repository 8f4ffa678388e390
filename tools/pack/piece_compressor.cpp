#include "piece_compressor.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_descriptor.h"
#include "base/file_io.h"
#include "base/fs_error.h"

namespace {

// libdeflate's level 6 makes archives smaller than zip's default level, at a fraction of
// its time; the chunks of big files go through zlib at that same level.
constexpr int LEVEL = 6;
constexpr size_t WINDOW = 32u << 10;

std::string ChangedWhilePacking(const std::string& path) {
    return path + " changed size while it was being packed";
}

}  // namespace

PieceCompressor::PieceCompressor() : whole_(libdeflate_alloc_compressor(LEVEL)) {
    chunkReady_ =
        deflateInit2(&chunk_, LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

PieceCompressor::~PieceCompressor() {
    if (whole_ != nullptr) libdeflate_free_compressor(whole_);
    if (chunkReady_) deflateEnd(&chunk_);
}

CompressedPiece PieceCompressor::Run(const PackEntry& entry, const CompressJob& job) {
    CompressedPiece piece;
    size_t dictionaryLen = 0;
    piece.error = Read(entry, job, dictionaryLen);
    if (!piece.error.empty()) return piece;
    piece.crc = static_cast<uint32_t>(
        libdeflate_crc32(0, input_.data() + dictionaryLen, static_cast<size_t>(job.length)));
    if (job.wholeFile) {
        DeflateWhole(job, piece);
    } else {
        DeflateChunk(job, dictionaryLen, piece);
    }
    return piece;
}

// Reads the job's bytes (and the window before a chunk) into input_. The last piece must end
// the file where the listing saw it end.
std::string PieceCompressor::Read(const PackEntry& entry, const CompressJob& job,
                                  size_t& dictionaryLen) {
    const int raw = open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0) return FsError("open", entry.path, errno);
    FileDescriptor fd(raw);
    dictionaryLen = static_cast<size_t>(std::min<uint64_t>(job.offset, WINDOW));
    const size_t want = dictionaryLen + static_cast<size_t>(job.length);
    // One byte more on the last piece tells a file that grew.
    const size_t extra = job.last ? 1 : 0;
    if (input_.size() < want + extra) input_.resize(want + extra);
    size_t got = 0;
    if (std::string err =
            PreadFull(fd.Get(), input_.data(), want + extra,
                      static_cast<off_t>(job.offset - dictionaryLen), &got, entry.path);
        !err.empty()) {
        return err;
    }
    if (got != want) return ChangedWhilePacking(entry.path);
    return "";
}

// The whole file: deflated when that makes it smaller, else stored.
void PieceCompressor::DeflateWhole(const CompressJob& job, CompressedPiece& piece) {
    const size_t length = static_cast<size_t>(job.length);
    piece.data = std::make_unique_for_overwrite<unsigned char[]>(std::max<size_t>(length, 1));
    const size_t packed = length < 2 ? 0
                                     : libdeflate_deflate_compress(whole_, input_.data(), length,
                                                                   piece.data.get(), length - 1);
    if (packed > 0) {
        piece.size = packed;
        return;
    }
    std::copy(input_.data(), input_.data() + length, piece.data.get());
    piece.size = length;
    piece.stored = true;
}

// A piece of a big file, deflated with the bytes before it as the window. A piece other than
// the last ends on a sync flush (an empty stored block), so the next one starts on a byte
// boundary and the pieces joined are one deflate stream; the last ends the stream.
void PieceCompressor::DeflateChunk(const CompressJob& job, size_t dictionaryLen,
                                   CompressedPiece& piece) {
    if (!chunkReady_ || deflateReset(&chunk_) != Z_OK) {
        piece.error = "cannot start zlib's deflate";
        return;
    }
    if (dictionaryLen > 0 &&
        deflateSetDictionary(&chunk_, input_.data(), static_cast<uInt>(dictionaryLen)) != Z_OK) {
        piece.error = "cannot set zlib's deflate window";
        return;
    }
    const uLong length = static_cast<uLong>(job.length);
    const size_t capacity = deflateBound(&chunk_, length) + 16;
    piece.data = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    chunk_.next_in = input_.data() + dictionaryLen;
    chunk_.avail_in = static_cast<uInt>(length);
    chunk_.next_out = piece.data.get();
    chunk_.avail_out = static_cast<uInt>(capacity);
    const int rc = deflate(&chunk_, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((job.last && rc != Z_STREAM_END) || (!job.last && rc != Z_OK) || chunk_.avail_in != 0 ||
        chunk_.avail_out == 0) {
        piece.error = "zlib's deflate failed";
        return;
    }
    piece.size = capacity - chunk_.avail_out;
}
