// The streaming inflater against zlib's deflate: every kind of block and match that a
// packer writes, matches that overlap their own output at every short distance, and
// output that crosses the inflater's chunk boundaries, give back the exact bytes and
// CRC-32; damaged and truncated streams are reported as such.
#include "installer/engine/deflate_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "deflate_fixtures.h"
#include "support/without_threads.h"

using namespace deflatetest;

namespace {

// Repeats a random pattern of the given period, with a changed byte now and then, so that
// the packer writes long matches at exactly that distance.
std::string Periodic(size_t period, size_t size, std::mt19937& rng) {
    std::string pattern;
    for (size_t i = 0; i < period; ++i) pattern += static_cast<char>(rng());
    std::string data;
    while (data.size() < size) {
        data += pattern;
        if (rng() % 7 == 0) data.back() = static_cast<char>(rng());
    }
    data.resize(size);
    return data;
}

std::string Words(size_t size, std::mt19937& rng) {
    static const char* const words[] = {"orvantis ", "server ", "install ", "log\n", "grafana "};
    std::string data;
    while (data.size() < size) data += words[rng() % 5];
    data.resize(size);
    return data;
}

std::string Random(size_t size, std::mt19937& rng) {
    std::string data;
    while (data.size() < size) data += static_cast<char>(rng());
    return data;
}

// Every short period (1 to 40), words, random bytes and zeros, then the same again: about
// 3.4 MB, so that the output crosses chunk boundaries in the middle of matches.
std::string MixedData() {
    std::mt19937 rng(11);
    std::string data;
    for (int round = 0; round < 2; ++round) {
        for (size_t period = 1; period <= 40; ++period) data += Periodic(period, 20000, rng);
        data += Words(500000, rng);
        data += Random(200000, rng);
        data += std::string(300000, '\0');
        data += Words(100000, rng);
    }
    return data;
}

class DeflateStreamTest : public PackedStreamTest {
  protected:
    DeflateStream::Result InflatePacked(const std::string& packed, uint64_t expected) {
        WritePacked(packed);
        DeflateStream stream;
        return Inflate(stream, packed.size(), expected);
    }
};

struct PackingCase {
    const char* name;
    int level;
    int strategy;
};

TEST_F(DeflateStreamTest, GivesBackWhatEveryKindOfPackingWrote) {
    const std::string data = MixedData();
    const PackingCase cases[] = {
        {"default, level 6", 6, Z_DEFAULT_STRATEGY},
        {"fastest, level 1", 1, Z_DEFAULT_STRATEGY},
        {"best, level 9", 9, Z_DEFAULT_STRATEGY},
        {"fixed Huffman codes", 6, Z_FIXED},
        {"runs only", 6, Z_RLE},
        {"literals only", 6, Z_HUFFMAN_ONLY},
        {"stored only, level 0", 0, Z_DEFAULT_STRATEGY},
    };
    for (const PackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DeflateStream::Result r =
            InflatePacked(Deflate(data, c.level, c.strategy), data.size());
        EXPECT_EQ(r.error, "");
        EXPECT_FALSE(r.corrupt);
        EXPECT_FALSE(r.tooLong);
        EXPECT_EQ(r.produced, data.size());
        EXPECT_EQ(r.crc, Crc(data));
        EXPECT_TRUE(Output() == data) << "the written bytes differ";
    }
}

TEST_F(DeflateStreamTest, DamagedOrShortStreamsAreReportedAndNeverPassAsWhole) {
    const std::string data = MixedData();
    const std::string packed = Deflate(data);

    // Flipped bits anywhere: corrupt, or bytes that do not match (the CRC-32 tells).
    for (size_t at : {size_t{3}, packed.size() / 3, packed.size() / 2, packed.size() - 5}) {
        SCOPED_TRACE(at);
        std::string damaged = packed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        const DeflateStream::Result r = InflatePacked(damaged, data.size());
        EXPECT_TRUE(r.corrupt || r.tooLong || r.crc != Crc(data) || r.produced != data.size());
    }

    // Cut short: the stream never reaches its last block.
    const DeflateStream::Result cut =
        InflatePacked(packed.substr(0, packed.size() / 2), data.size());
    EXPECT_TRUE(cut.corrupt);

    // More data than the archive says the entry holds.
    const DeflateStream::Result longer = InflatePacked(packed, data.size() - 1);
    EXPECT_TRUE(longer.tooLong);
    EXPECT_FALSE(longer.corrupt);
}

TEST_F(DeflateStreamTest, WithoutAThreadToWriteOnTheChunksAreWrittenInTurn) {
    // The output is written on a thread of its own; when none can be started, the stream
    // is still inflated whole, its chunks written by the inflating thread between turns.
    const std::string data = MixedData();
    const std::string packed = Deflate(data);
    WritePacked(packed);
    DeflateStream stream;
    const testsupport::ChildReport child = testsupport::RunWithoutThreads(
        [&] { return Summary(Inflate(stream, packed.size(), data.size())); });
    if (child.threadsStillStart) GTEST_SKIP() << "threads still start under the system call filter";
    ASSERT_FALSE(child.crashed) << "the inflater ended the process";
    EXPECT_EQ(child.text, WholeSummary(data));
    EXPECT_TRUE(Output() == data) << "the written bytes differ";
}

}  // namespace
