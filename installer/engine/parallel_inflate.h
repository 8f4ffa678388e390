// Inflates one long raw deflate stream on more than one thread.
//
// A deflate stream can only be inflated from its start, because matches refer back up to
// 32 KiB into what came before. But where the packer met data it could not compress, it
// wrote stored blocks, and a block that follows 32 KiB of stored blocks needs nothing from
// before them. The stream is cut there into pieces; each thread takes the next piece,
// inflates it in memory with libdeflate and writes it in its place. A stretch with no such
// cut, and any piece that does not inflate cleanly, is streamed in order from that piece's
// start by DeflateStream, so the results and errors are those of the plain stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/engine/deflate_stream.h"

struct ParallelInflateOptions {
    unsigned threads = 2;
    // Packed bytes a piece takes before a cut is looked for.
    uint64_t pieceTarget = uint64_t{1} << 20;
    // How far past the target a cut is looked for; the rest of the stream is streamed when
    // none is found within it.
    uint64_t searchLimit = uint64_t{4} << 20;
    // Unpacked bytes a piece may hold in memory.
    uint64_t outputLimit = uint64_t{16} << 20;
};

class ParallelInflate {
  public:
    explicit ParallelInflate(ParallelInflateOptions options = {});

    // As DeflateStream::Run: inflates packedSize bytes at packedOffset of inFd into outFd
    // (from its start); at most expectedSize bytes may come out.
    DeflateStream::Result Run(int inFd, const std::string& inPath, uint64_t packedOffset,
                              uint64_t packedSize, int outFd, const std::string& outPath,
                              uint64_t expectedSize);

    // How many pieces the last Run inflated in memory, and whether it streamed the rest.
    size_t PiecesInflated() const { return piecesInflated_; }
    bool RestStreamed() const { return restStreamed_; }

  private:
    class Job;

    const ParallelInflateOptions options_;
    size_t piecesInflated_ = 0;
    bool restStreamed_ = false;
};
