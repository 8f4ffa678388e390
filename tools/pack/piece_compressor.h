// Reads and compresses one job's bytes. Each worker owns one: it keeps its compressors and
// its read buffer from job to job.
#pragma once

#include <zlib.h>

#include <memory>
#include <vector>

#include "compress_job.h"

struct libdeflate_compressor;

class PieceCompressor {
  public:
    PieceCompressor();
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    CompressedPiece Run(const PackEntry& entry, const CompressJob& job);

  private:
    std::string Read(const PackEntry& entry, const CompressJob& job, size_t& dictionaryLen);
    void DeflateWhole(const CompressJob& job, CompressedPiece& piece);
    void DeflateChunk(const CompressJob& job, size_t dictionaryLen, CompressedPiece& piece);

    libdeflate_compressor* whole_ = nullptr;
    z_stream chunk_{};
    bool chunkReady_ = false;
    // The job's bytes, after up to 32 KiB that precede a chunk: deflate's window, so that a
    // chunk may refer back into the one before it.
    std::vector<unsigned char> input_;
};
