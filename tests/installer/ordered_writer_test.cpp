// The ordered writer: the output file gets the bytes in the order they were handed over,
// with the CRC-32 of all of them whether the caller computed a piece's CRC or not; the chunk
// writer puts the history in front of each new chunk; a failed write is reported with its
// exact text and stops the chunks.
#include "installer/engine/ordered_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "support/temp_tree.h"

namespace {

// The name in front is the one handed to the writer, not the path opened: the failing tests write
// to /dev/full and still expect out.bin.
const std::string NO_SPACE = "write out.bin: No space left on device";

// The product alone repeats every 256 bytes; i >> 9 alters the pattern every 512. With seed 1,
// byte 0 is 7 and byte 512 is 6. The seed sets pieces apart, so swapped or shifted data shows up.
std::vector<uint8_t> Bytes(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131 + seed * 7) ^ (i >> 9));
    return v;
}

uint32_t ZlibCrc(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

class OrderedWriterTest : public ::testing::Test {
  protected:
    testsupport::TempTree tree;
    // Must stay below tree, since members are initialised in the order they are declared.
    const std::string outPath = tree.Path("out.bin");

    FileDescriptor Open(const std::string& path) {
        FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        EXPECT_TRUE(fd.IsOpen()) << path;
        return fd;
    }

    // Reads the file through its path, so it sees only what has really been written, not what a
    // writer still holds.
    std::string Output() {
        std::ifstream in(outPath, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(OrderedWriterTest, PiecesWithAndWithoutTheirOwnCrcMakeTheCrcOfTheWhole) {
    FileDescriptor fd = Open(outPath);
    OrderedOutput output(fd.Get(), "out.bin");
    std::string whole;
    for (unsigned i = 0; i < 6; ++i) {
        // Sizes run from 1000 to 36000 bytes, 111000 in all. Even pieces leave the CRC to the
        // output and odd ones bring their own, so each way has to continue from the other.
        const std::vector<uint8_t> piece = Bytes(1000 + 7000 * i, i);
        whole.append(piece.begin(), piece.end());
        const std::string text(piece.begin(), piece.end());
        const bool written = i % 2 == 0 ? output.Append(piece.data(), piece.size())
                                        : output.Append(piece.data(), piece.size(), ZlibCrc(text));
        ASSERT_TRUE(written);
    }
    EXPECT_EQ(output.Error(), "");
    EXPECT_EQ(output.Written(), whole.size());
    EXPECT_EQ(output.Crc(), ZlibCrc(whole));
    EXPECT_TRUE(Output() == whole) << "the written bytes differ";
}

TEST_F(OrderedWriterTest, AFailedWriteKeepsItsErrorAndCountsNothing) {
    // Linux lets /dev/full be opened for writing but fails each write with ENOSPC.
    FileDescriptor fd = Open("/dev/full");
    OrderedOutput output(fd.Get(), "out.bin");
    const std::vector<uint8_t> piece = Bytes(5000, 1);
    EXPECT_FALSE(output.Append(piece.data(), piece.size()));
    // The made-up CRC 1234 must not reach the total, which stays 0, the CRC-32 of no data.
    EXPECT_FALSE(output.Append(piece.data(), piece.size(), 1234));
    EXPECT_EQ(output.Error(), NO_SPACE);
    EXPECT_EQ(output.Written(), 0u);
    EXPECT_EQ(output.Crc(), 0u);
}

constexpr size_t HISTORY = 4096;
constexpr size_t BUFFER = 64 * 1024;

TEST_F(OrderedWriterTest, EachChunkFindsTheHistoryInFrontOfIt) {
    FileDescriptor fd = Open(outPath);
    // The writer works in this memory, so it is declared first and outlives it. The largest chunk,
    // 16096 bytes, and its history fit easily in one BUFFER.
    std::vector<uint8_t> memory(2 * BUFFER);
    std::string whole;
    {
        ChunkWriter writer(fd.Get(), "out.bin", memory, HISTORY);
        uint8_t* chunk = writer.Start();
        for (unsigned i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            // At least HISTORY bytes each time, or data.end() - HISTORY below would point before
            // the data.
            const std::vector<uint8_t> data = Bytes(HISTORY + 3000 * i, i);
            std::copy(data.begin(), data.end(), chunk);
            whole.append(data.begin(), data.end());
            // Swap takes the end of the filled chunk and returns where the next one goes. The
            // HISTORY bytes in front of that place are readable and repeat the chunk's end, but
            // must not be written to the file twice.
            uint8_t* next = writer.Swap(chunk + data.size());
            ASSERT_NE(next, nullptr);
            EXPECT_TRUE(std::equal(next - HISTORY, next, data.end() - HISTORY))
                << "the history is not the end of the chunk before";
            chunk = next;
        }
        // The last chunk may be shorter than the history; it goes to Finish without a Swap.
        const std::vector<uint8_t> last = Bytes(100, 9);
        std::copy(last.begin(), last.end(), chunk);
        whole.append(last.begin(), last.end());
        uint32_t crc = 0;
        EXPECT_EQ(writer.Finish(chunk + last.size(), &crc), "");
        EXPECT_EQ(crc, ZlibCrc(whole));
    }
    EXPECT_TRUE(Output() == whole) << "the written bytes differ";
}

TEST_F(OrderedWriterTest, AfterAFailedWriteNoChunkIsTakenAndFinishTellsTheError) {
    FileDescriptor fd = Open("/dev/full");
    std::vector<uint8_t> memory(2 * BUFFER);
    ChunkWriter writer(fd.Get(), "out.bin", memory, HISTORY);
    uint8_t* chunk = writer.Start();
    // The first chunk is taken while the other buffer is free; the second has to wait for
    // the first one's write, which fails.
    chunk = writer.Swap(chunk + 2 * HISTORY);
    ASSERT_NE(chunk, nullptr);
    // The null result leaves chunk pointing at the second buffer, so Finish can still be called
    // with an end inside it.
    EXPECT_EQ(writer.Swap(chunk + 2 * HISTORY), nullptr);
    // Starts at 1 so that the 0 below proves Finish sets it even when it fails.
    uint32_t crc = 1;
    EXPECT_EQ(writer.Finish(chunk + 2 * HISTORY, &crc), NO_SPACE);
    EXPECT_EQ(crc, 0u);
}

}  // namespace
