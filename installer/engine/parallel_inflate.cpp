#include "installer/engine/parallel_inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/byte_reader.h"
#include "base/file_io.h"
#include "base/huge_buffer.h"
#include "installer/engine/crc32.h"
#include "installer/engine/ordered_writer.h"
#include "installer/engine/stored_length_scan.h"

namespace {

constexpr uint64_t WINDOW = 32768;                   // how far back a deflate match may reach
constexpr uint64_t READ_STEP = uint64_t{128} << 10;  // read ahead while looking for a cut
constexpr size_t STORED_HEADER = 5;                  // the header byte, LEN and NLEN
constexpr uint64_t NO_HEADER = UINT64_MAX;

// A stored block that starts on a byte (it follows another stored block) and is not the last.
bool AlignedStoredBlockAt(const uint8_t* p) { return (p[0] & 7) == 0 && StoredLengthAt(p + 1); }

struct Piece {
    size_t index = 0;
    uint64_t start = 0;  // packed offsets, from the stream's start
    uint64_t end = 0;
    // The header byte of the piece's last block, marked final in the piece's copy so that
    // the inflater stops there; NO_HEADER for the stream's own last piece.
    uint64_t lastHeader = NO_HEADER;
    bool rest = false;  // not cut: streamed, from start to the stream's end
    // The packed bytes up to the target, read outside the lock; the cutting reads the rest.
    uint64_t front = 0;
};

// A piece's packed bytes; grown without clearing, as every byte is read into.
struct PackedBytes {
    std::unique_ptr<uint8_t[]> data;
    uint64_t size = 0;
    uint64_t capacity = 0;

    // False when the memory cannot be had; the piece is then streamed instead.
    bool Reserve(uint64_t n) {
        if (n <= capacity) return true;
        const uint64_t grown = std::max(n, capacity * 2);
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[grown]);
        if (!bigger) return false;
        if (size > 0) std::memcpy(bigger.get(), data.get(), size);
        data = std::move(bigger);
        capacity = grown;
        return true;
    }
};

// A piece's output buffer, or an empty one when the memory cannot be had.
HugeBuffer OutputBuffer(uint64_t size) {
    try {
        return HugeBuffer(size);
    } catch (const std::bad_alloc&) {
        return HugeBuffer();
    }
}

struct DeflateFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

// One Run: the cutting, the pieces in flight and the written output.
class ParallelInflate::Job {
  public:
    Job(const ParallelInflateOptions& options, int inFd, const std::string& inPath,
        uint64_t packedOffset, uint64_t packedSize, int outFd, const std::string& outPath,
        uint64_t expectedSize)
        : options_(options),
          inFd_(inFd),
          inPath_(inPath),
          packedOffset_(packedOffset),
          packedSize_(packedSize),
          outFd_(outFd),
          outPath_(outPath),
          expected_(expectedSize),
          output_(outFd, outPath) {}

    DeflateStream::Result Run(size_t* piecesInflated, bool* restStreamed) {
        std::vector<std::thread> helpers;
        helpers.reserve(options_.threads);
        for (unsigned i = 1; i < options_.threads; ++i) {
            try {
                helpers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // no thread to spare: fewer threads take the pieces
            }
        }
        Work();
        for (auto& helper : helpers) helper.join();
        *piecesInflated = nextToWrite_;
        *restStreamed = false;

        DeflateStream::Result result;
        result.produced = output_.Written();
        result.crc = output_.Crc();
        if (!output_.Error().empty()) {
            result.error = output_.Error();
            return result;
        }
        if (tooLong_) {
            result.tooLong = true;
            return result;
        }
        if (restStart_ == NO_HEADER) return result;
        *restStreamed = true;
        return StreamRest();
    }

  private:
    // Takes pieces until none are left or one failed; the rest, if any, is for StreamRest.
    void Work() {
        PackedBytes input;
        HugeBuffer output;
        std::unique_ptr<libdeflate_decompressor, DeflateFree> decompressor(
            libdeflate_alloc_decompressor());
        const uint64_t outputRoom = std::min(options_.outputLimit, expected_);
        for (;;) {
            Piece piece;
            {
                std::lock_guard lock(mutex_);
                if (!NextPiece(&input, &piece)) return;
            }
            // Without memory for the output (or for a decompressor), the stream is taken
            // up from this piece by the plain stream, which needs far less.
            if (output.Size() == 0 && !piece.rest) output = OutputBuffer(outputRoom);
            size_t produced = 0;
            const bool ok =
                !piece.rest && output.Size() > 0 && decompressor && ReadFront(&input, piece) &&
                Inflate(decompressor.get(), piece, &input, output.Data(), outputRoom, &produced);
            const uint32_t crc = ok ? Crc32(0, output.Data(), produced) : 0;
            if (!WriteInTurn(piece, ok ? output.Data() : nullptr, produced, crc)) return;
        }
    }

    // Waits for the piece's turn and writes its data at the end of the file, or, without
    // data, has the stream taken up from the piece; false when nothing more is to be
    // inflated in memory.
    // Writing in turn keeps the file's position at the end of what was written, and keeps
    // the two threads from contending for the file.
    bool WriteInTurn(const Piece& piece, const uint8_t* data, size_t produced, uint32_t crc) {
        {
            std::unique_lock lock(mutex_);
            turn_.wait(lock, [&] { return nextToWrite_ == piece.index || stopped_; });
            if (stopped_) return false;
            if (data == nullptr) {
                stopped_ = true;
                restStart_ = piece.start;
            } else if (output_.Written() + produced > expected_) {
                stopped_ = true;
                tooLong_ = true;
            }
            if (stopped_) {
                turn_.notify_all();
                return false;
            }
        }
        // Only the piece whose turn it is touches the output.
        const bool written = output_.Append(data, produced, crc);
        {
            std::lock_guard lock(mutex_);
            if (written) {
                ++nextToWrite_;
            } else {
                stopped_ = true;
            }
        }
        turn_.notify_all();
        return written;
    }

    // Cuts the next piece off the stream and reads it into input. Called locked, so that
    // pieces are cut in order; false when there is nothing left to cut. With no cut within
    // reach (or a failed read), the piece is the rest of the stream, to be streamed in turn;
    // the plain stream then also tells a failed read as it always does.
    bool NextPiece(PackedBytes* input, Piece* piece) {
        if (stopped_ || cutAt_ >= packedSize_) return false;
        piece->index = piecesCut_++;
        piece->start = cutAt_;
        piece->rest = !ReadAndCut(input, piece);
        cutAt_ = piece->rest ? packedSize_ : piece->end;
        return true;
    }

    // Reads past the piece's target and looks there for a byte where a stored block begins
    // that, with the stored blocks after it, holds a whole window. The block before it is
    // stored too, so that it also begins on a byte and can be marked final. The bytes before
    // the target are left for ReadFront.
    bool ReadAndCut(PackedBytes* input, Piece* piece) {
        const uint64_t left = packedSize_ - piece->start;
        const uint64_t reach = std::min(left, options_.pieceTarget + options_.searchLimit);
        piece->front = std::min(left, options_.pieceTarget);
        input->size = 0;
        if (!input->Reserve(piece->front + READ_STEP)) return false;
        input->size = piece->front;
        // True when the bytes up to end (relative to the piece) are in input.
        auto have = [&](uint64_t end) {
            return ReadUpTo(input, piece->start, std::min(end, left)) && input->size >= end;
        };
        for (uint64_t c = options_.pieceTarget; c + STORED_HEADER <= reach; ++c) {
            if (c + STORED_HEADER > input->size && !have(std::min(c + READ_STEP, left))) {
                return false;
            }
            // Straight to the next byte that LEN and NLEN could follow, within what was read.
            const uint64_t candidates = std::min(reach, input->size) - STORED_HEADER + 1;
            c += FindStoredLength(input->data.get() + c + 1, candidates - c);
            if (c == candidates) {
                --c;  // none: the loop's step reads on
                continue;
            }
            const uint8_t* p = input->data.get() + c;
            const uint64_t previous = c + STORED_HEADER + Le16(p + 1);
            if (!have(previous + STORED_HEADER)) continue;
            const uint8_t* b = input->data.get() + previous;
            if (!AlignedStoredBlockAt(b)) continue;
            const uint64_t cut = previous + STORED_HEADER + Le16(b + 1);
            if (!StoredWindowAt(have, *input, cut)) continue;
            piece->end = piece->start + cut;
            piece->lastHeader = piece->start + previous;
            input->size = cut;
            return true;
        }
        // No cut: the rest of the stream is the last piece when it is within reach.
        if (reach < left || !have(left)) return false;
        piece->end = packedSize_;
        piece->lastHeader = NO_HEADER;
        return true;
    }

    template <typename Have>
    static bool StoredWindowAt(Have& have, const PackedBytes& input, uint64_t rel) {
        uint64_t stored = 0;
        while (stored < WINDOW) {
            if (!have(rel + STORED_HEADER)) return false;
            const uint8_t* p = input.data.get() + rel;
            if (!AlignedStoredBlockAt(p)) return false;
            stored += Le16(p + 1);
            rel += STORED_HEADER + Le16(p + 1);
        }
        return true;
    }

    bool ReadFront(PackedBytes* input, const Piece& piece) {
        return ReadPacked(input->data.get(), piece.start, piece.front) == piece.front;
    }

    // Reads the piece's packed bytes from input->size up to end (relative to the piece's
    // start); false on a failed or short read.
    bool ReadUpTo(PackedBytes* input, uint64_t start, uint64_t end) {
        if (input->size >= end) return true;
        if (!input->Reserve(end)) return false;
        const uint64_t want = end - input->size;
        const uint64_t got = ReadPacked(input->data.get() + input->size, start + input->size, want);
        input->size += got;
        return got == want;
    }

    // Reads n packed bytes from offset (from the stream's start); how many came, fewer on a
    // failed read or at the end of the file.
    uint64_t ReadPacked(uint8_t* to, uint64_t offset, uint64_t n) {
        size_t got = 0;
        const std::string err =
            PreadFull(inFd_, to, n, static_cast<off_t>(packedOffset_ + offset), &got, inPath_);
        return err.empty() ? got : 0;
    }

    static bool Inflate(libdeflate_decompressor* decompressor, const Piece& piece,
                        PackedBytes* input, uint8_t* output, uint64_t room, size_t* produced) {
        const bool last = piece.lastHeader == NO_HEADER;
        if (!last) input->data[piece.lastHeader - piece.start] |= 1;
        size_t used = 0;
        const libdeflate_result rc = libdeflate_deflate_decompress_ex(
            decompressor, input->data.get(), input->size, output, room, &used, produced);
        // A piece must end exactly at its cut; the last one may leave bytes behind, as the
        // plain stream does.
        return rc == LIBDEFLATE_SUCCESS && (last || used == input->size);
    }

    // The file's position is at the end of what the pieces wrote.
    DeflateStream::Result StreamRest() {
        DeflateStream stream;
        DeflateStream::Result result =
            stream.Run(inFd_, inPath_, packedOffset_ + restStart_, packedSize_ - restStart_, outFd_,
                       outPath_, expected_ - output_.Written());
        result.crc = static_cast<uint32_t>(
            crc32_combine(output_.Crc(), result.crc, static_cast<z_off_t>(result.produced)));
        result.produced += output_.Written();
        return result;
    }

    const ParallelInflateOptions& options_;
    const int inFd_;
    const std::string& inPath_;
    const uint64_t packedOffset_;
    const uint64_t packedSize_;
    const int outFd_;
    const std::string& outPath_;
    const uint64_t expected_;
    OrderedOutput output_;  // written in the pieces' turn

    std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t cutAt_ = 0;
    size_t piecesCut_ = 0;
    size_t nextToWrite_ = 0;
    bool stopped_ = false;
    bool tooLong_ = false;
    uint64_t restStart_ = NO_HEADER;
};

ParallelInflate::ParallelInflate(ParallelInflateOptions options) : options_(options) {}

DeflateStream::Result ParallelInflate::Run(int inFd, const std::string& inPath,
                                           uint64_t packedOffset, uint64_t packedSize, int outFd,
                                           const std::string& outPath, uint64_t expectedSize) {
    Job job(options_, inFd, inPath, packedOffset, packedSize, outFd, outPath, expectedSize);
    return job.Run(&piecesInflated_, &restStreamed_);
}
