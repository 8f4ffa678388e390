// Little-endian readers on the last bytes of a buffer of exactly the size read, with every
// high bit set, where a sign extension or a read past the end would show.
#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ByteReader, ReadsTheLastBytesOfABuffer) {
    auto buffer = std::make_unique<uint8_t[]>(8);
    const uint8_t bytes[8] = {0x01, 0x80, 0xFE, 0xFF, 0x34, 0x12, 0x80, 0xFF};
    std::copy(bytes, bytes + 8, buffer.get());
    EXPECT_EQ(Le16(buffer.get() + 6), 0xFF80u);
    EXPECT_EQ(Le32(buffer.get() + 4), 0xFF801234u);
    EXPECT_EQ(Le64(buffer.get()), 0xFF801234FFFE8001ull);
    EXPECT_EQ(Le16(buffer.get()), 0x8001u);
    EXPECT_EQ(Le32(buffer.get() + 1), 0x34FFFE80u);
}

TEST(ByteReader, AllOnesStayAllOnes) {
    auto buffer = std::make_unique<uint8_t[]>(8);
    std::fill(buffer.get(), buffer.get() + 8, 0xFF);
    EXPECT_EQ(Le16(buffer.get() + 6), 0xFFFFu);
    EXPECT_EQ(Le32(buffer.get() + 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le64(buffer.get()), 0xFFFFFFFFFFFFFFFFull);
}

}  // namespace
