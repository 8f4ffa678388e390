// Raw deflate streams made by zlib, and zlib's CRC-32, for the tests of the inflaters.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "base/file_descriptor.h"
#include "installer/engine/deflate_stream.h"
#include "support/temp_tree.h"

namespace deflatetest {

// data packed as one raw deflate stream (no zlib header), as a ZIP entry holds it.
inline std::string Deflate(const std::string& data, int level = 6,
                           int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::string packed(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

inline uint32_t Crc(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// An inflater's result in one line, so that a result from a child process can be compared.
inline std::string Summary(const DeflateStream::Result& r) {
    return "error \"" + r.error + "\", corrupt " + std::to_string(r.corrupt) + ", too long " +
           std::to_string(r.tooLong) + ", produced " + std::to_string(r.produced) + ", crc " +
           std::to_string(r.crc);
}

// The summary of a run that gave back data whole.
inline std::string WholeSummary(const std::string& data) {
    DeflateStream::Result whole;
    whole.produced = data.size();
    whole.crc = Crc(data);
    return Summary(whole);
}

// A packed stream in a file of its own, PREFIX bytes in as in an archive, and the file an
// inflater writes it out to.
class PackedStreamTest : public ::testing::Test {
  protected:
    static constexpr size_t PREFIX = 1234;

    testsupport::TempTree tree;
    const std::string packedPath = tree.Path("archive");
    const std::string outPath = tree.Path("out.bin");

    void WritePacked(const std::string& packed) {
        std::ofstream(packedPath, std::ios::binary) << std::string(PREFIX, 'P') << packed;
    }

    std::string Output() {
        std::ifstream in(outPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs one inflater on the packed stream written before; the output goes to outPath, or
    // to the given file when one is named.
    template <typename Inflater>
    DeflateStream::Result Inflate(Inflater& inflater, uint64_t packedSize, uint64_t expected,
                                  const std::string& to = "") {
        FileDescriptor in(open(packedPath.c_str(), O_RDONLY | O_CLOEXEC));
        const std::string target = to.empty() ? outPath : to;
        FileDescriptor out(open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        EXPECT_TRUE(in.IsOpen() && out.IsOpen());
        return inflater.Run(in.Get(), "archive", PREFIX, packedSize, out.Get(), "out.bin",
                            expected);
    }
};

}  // namespace deflatetest
