// The CRC-32 of entries against zlib's, on every length around the wide path's steps (one
// 64-byte register, four of them, the 16-byte lanes and the bytes after them), at odd
// addresses and from non-zero starting values.
#include "installer/engine/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> RandomBytes(size_t n) {
    std::mt19937 rng(20261216);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

uint32_t ZlibCrc(uint32_t crc, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
}

const std::vector<uint8_t>& Bytes() {
    static const std::vector<uint8_t> bytes = RandomBytes(3 << 20);
    return bytes;
}

}  // namespace

TEST(Crc32Test, WidePathMatchesZlibOnEveryShortLengthAndAlignment) {
    if (!Crc32IsWide()) GTEST_SKIP() << "no 512-bit carry-less multiplication here";
    const uint8_t* bytes = Bytes().data();
    for (size_t len = 64; len <= 1100; ++len) {
        for (size_t offset : {0, 1, 5, 63}) {
            for (uint32_t start : {0u, 0xffffffffu, 0x1234abcdu}) {
                ASSERT_EQ(Crc32Wide(start, bytes + offset, len),
                          ZlibCrc(start, bytes + offset, len))
                    << "length " << len << ", offset " << offset << ", start " << start;
            }
        }
    }
}

TEST(Crc32Test, MatchesZlibOnLongBuffersAndWhenContinuedPieceByPiece) {
    const std::vector<uint8_t>& bytes = Bytes();
    const uint32_t whole = ZlibCrc(0, bytes.data(), bytes.size());
    EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), whole);
    // Pieces of every size class, as the streaming writer hands them over.
    uint32_t crc = 0;
    size_t done = 0;
    for (size_t piece : {size_t{1}, size_t{15}, size_t{511}, size_t{512}, size_t{4099},
                         size_t{1} << 20, size_t{777777}}) {
        crc = Crc32(crc, bytes.data() + done, piece);
        done += piece;
    }
    crc = Crc32(crc, bytes.data() + done, bytes.size() - done);
    EXPECT_EQ(crc, whole);
    EXPECT_EQ(Crc32(0, bytes.data(), 0), 0u);
}
