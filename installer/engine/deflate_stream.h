// Inflates one raw deflate stream of any length in bounded memory: the packed bytes are read
// from the archive in chunks, and the unpacked bytes go out in large chunks to a writer
// thread, which computes their CRC-32 and writes them to the file while the next chunk is
// inflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/huge_buffer.h"

class DeflateStream {
  public:
    DeflateStream();
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    struct Result {
        std::string error;        // a failed read or write; empty on success
        bool readFailed = false;  // the error is the archive's (else the output file's)
        bool corrupt = false;     // the packed data is not a valid deflate stream
        bool tooLong = false;     // it unpacks to more than the expected size
        uint64_t produced = 0;
        uint32_t crc = 0;
    };

    // The memory a run works in: the packed bytes read ahead and the unpacked bytes on their
    // way to the file.
    static constexpr size_t WORKING_MEMORY = HugeBuffer::PAGE;

    // Inflates packedSize bytes at packedOffset of inFd into outFd; at most expectedSize bytes
    // may come out. Read and write errors name inPath and outPath. The run works in memory
    // when that holds WORKING_MEMORY bytes (memory the caller has to spare, such as a
    // worker's free buffer), else in memory of its own, kept for the next run. Throws
    // std::bad_alloc when it has none and can get none.
    Result Run(int inFd, const std::string& inPath, uint64_t packedOffset, uint64_t packedSize,
               int outFd, const std::string& outPath, uint64_t expectedSize,
               std::span<uint8_t> memory = {});

  private:
    class Decoder;
    std::vector<uint32_t> litTable_;
    std::vector<uint32_t> distTable_;
    std::vector<uint32_t> codeLenTable_;
    HugeBuffer ownMemory_;
};
