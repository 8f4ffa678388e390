// Inflating one long deflate stream on several threads: the same bytes, CRC-32 and errors as
// the plain stream, whether the stream can be cut in many places, in none, or a piece is
// too large to hold in memory. The streams are made by zlib, which writes stored blocks for
// data it cannot compress, as Info-ZIP's zip does.
#include "installer/engine/parallel_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "deflate_fixtures.h"
#include "installer/engine/zip_reader.h"
#include "support/temp_tree.h"
#include "support/without_threads.h"

using namespace deflatetest;

namespace {

constexpr size_t K = 1024;

// A stretch of data: 'r' random bytes, 't' text-like words, 'z' zeros.
struct Stretch {
    char kind;
    size_t size;
};

std::vector<Stretch> Repeat(const std::vector<Stretch>& runs, int times) {
    std::vector<Stretch> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), runs.begin(), runs.end());
    return all;
}

std::vector<Stretch> Then(std::vector<Stretch> a, const std::vector<Stretch>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string MakeData(const std::vector<Stretch>& runs) {
    static const char* const words[] = {"orvantis ", "server ", "install ", "data ",   "log\n",
                                        "grafana ",  "influx ", "upgrade ", "folder ", "zip "};
    std::mt19937 rng(7);
    std::string data;
    for (const Stretch& run : runs) {
        const size_t end = data.size() + run.size;
        if (run.kind == 'z') data.append(run.size, '\0');
        while (data.size() < end) {
            if (run.kind == 'r') {
                const uint32_t r = rng();
                data.append(reinterpret_cast<const char*>(&r), sizeof r);
            }
            if (run.kind == 't') data += words[rng() % 10];
        }
        data.resize(end);
    }
    return data;
}

ParallelInflateOptions SmallPieces(unsigned threads) {
    ParallelInflateOptions options;
    options.threads = threads;
    options.pieceTarget = 64 * K;
    options.searchLimit = 256 * K;
    options.outputLimit = 1024 * K;
    return options;
}

class ParallelInflateTest : public PackedStreamTest {};

struct ShapeCase {
    const char* name;
    std::vector<Stretch> runs;
    size_t minPieces;  // inflated in memory at least
    bool restStreamed;
};

TEST_F(ParallelInflateTest, GivesTheBytesAndCrcOfTheDataWhereverItCanBeCut) {
    const std::vector<Stretch> mixed = {{'r', 100 * K}, {'t', 200 * K}};
    const std::vector<ShapeCase> cases = {
        {"cut in many places", Repeat(mixed, 8), 4, false},
        {"no stored blocks at all", {{'t', 4096 * K}}, 0, true},
        {"cuts, then a long stretch without", Then(Repeat(mixed, 4), {{'t', 4096 * K}}), 2, true},
        {"a piece too large to hold",
         Then(Then(Repeat(mixed, 3), {{'z', 2048 * K}}), Repeat(mixed, 3)), 2, true},
        {"shorter than a piece", {{'t', 10 * K}}, 1, false},
    };
    for (const ShapeCase& c : cases) {
        const std::string data = MakeData(c.runs);
        const std::string packed = Deflate(data);
        WritePacked(packed);
        for (const unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            ParallelInflate inflater(SmallPieces(threads));
            const DeflateStream::Result r = Inflate(inflater, packed.size(), data.size());
            EXPECT_EQ(r.error, "");
            EXPECT_FALSE(r.corrupt || r.tooLong || r.readFailed);
            EXPECT_EQ(r.produced, data.size());
            EXPECT_EQ(r.crc, Crc(data));
            EXPECT_TRUE(Output() == data) << "the output differs";
            EXPECT_GE(inflater.PiecesInflated(), c.minPieces);
            EXPECT_EQ(inflater.RestStreamed(), c.restStreamed);
        }
    }
}

TEST_F(ParallelInflateTest, WithoutMemoryForItsPiecesTheStreamIsStreamedWhole) {
    // Pieces that may unpack to 2^62 bytes cannot be given their output memory on any
    // machine: every thread must then give the stream back to the plain inflater, rather
    // than end the process.
    const std::string data = MakeData(Repeat({{'r', 100 * K}, {'t', 200 * K}}, 8));
    const std::string packed = Deflate(data);
    WritePacked(packed);
    const uint64_t unmappable = uint64_t{1} << 62;
    for (const unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ParallelInflateOptions options = SmallPieces(threads);
        options.outputLimit = unmappable;
        ParallelInflate inflater(options);
        const DeflateStream::Result r = Inflate(inflater, packed.size(), unmappable);
        EXPECT_EQ(r.error, "");
        EXPECT_FALSE(r.corrupt || r.tooLong || r.readFailed);
        EXPECT_EQ(r.produced, data.size());
        EXPECT_EQ(r.crc, Crc(data));
        EXPECT_TRUE(Output() == data) << "the output differs";
        EXPECT_EQ(inflater.PiecesInflated(), 0u);
        EXPECT_TRUE(inflater.RestStreamed());
    }
}

TEST_F(ParallelInflateTest, WithoutThreadsToSpareTheCallerInflatesAlone) {
    // Neither helper threads nor the plain inflater's writing thread can be started: the
    // calling thread does all of it, and the stream still comes out whole.
    const std::string data = MakeData(Repeat({{'r', 100 * K}, {'t', 200 * K}}, 8));
    const std::string packed = Deflate(data);
    WritePacked(packed);
    ParallelInflate inflater(SmallPieces(4));
    const testsupport::ChildReport child = testsupport::RunWithoutThreads(
        [&] { return Summary(Inflate(inflater, packed.size(), data.size())); });
    if (child.threadsStillStart) GTEST_SKIP() << "threads still start under the system call filter";
    ASSERT_FALSE(child.crashed) << "the inflater ended the process";
    EXPECT_EQ(child.text, WholeSummary(data));
    EXPECT_TRUE(Output() == data) << "the output differs";
}

TEST_F(ParallelInflateTest, StreamsOfInfoZipAreCutAtTheirStoredBlocks) {
    const std::string data = MakeData(Repeat({{'r', 150 * K}, {'t', 250 * K}}, 6));
    std::ofstream(tree.Path("server"), std::ios::binary) << data;
    const std::string zipPath = tree.Path("product.zip");
    ASSERT_EQ(std::system(("cd '" + tree.Root() + "' && zip -q -X product.zip server").c_str()), 0);
    std::vector<ZipEntry> entries;
    ASSERT_EQ(ReadZipDirectory(zipPath, &entries), "");
    ASSERT_EQ(entries.size(), 1u);
    std::ifstream in(zipPath, std::ios::binary);
    std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* h = reinterpret_cast<const unsigned char*>(&archive[entries[0].headerOffset]);
    const size_t dataAt =
        entries[0].headerOffset + 30 + (h[26] | h[27] << 8) + (h[28] | h[29] << 8);
    WritePacked(archive.substr(dataAt, entries[0].compressedSize));

    ParallelInflate inflater(SmallPieces(2));
    const DeflateStream::Result r = Inflate(inflater, entries[0].compressedSize, data.size());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.crc, entries[0].crc32);
    EXPECT_TRUE(Output() == data) << "the output differs";
    EXPECT_GE(inflater.PiecesInflated(), 4u);
    EXPECT_FALSE(inflater.RestStreamed());
}

// What the caller acts on: the error and its kind, or, without one, how much came out with
// what CRC.
void ExpectSameOutcome(const DeflateStream::Result& parallel, const DeflateStream::Result& plain) {
    EXPECT_EQ(parallel.error, plain.error);
    EXPECT_EQ(parallel.readFailed, plain.readFailed);
    EXPECT_EQ(parallel.corrupt, plain.corrupt);
    EXPECT_EQ(parallel.tooLong, plain.tooLong);
    if (plain.error.empty() && !plain.corrupt && !plain.tooLong) {
        EXPECT_EQ(parallel.produced, plain.produced);
        EXPECT_EQ(parallel.crc, plain.crc);
    }
}

class ParallelInflateErrorTest : public ParallelInflateTest {
  protected:
    const std::string data = MakeData(Repeat({{'r', 100 * K}, {'t', 200 * K}}, 8));
    const std::string packed = Deflate(data);

    // Runs the plain stream and the parallel one on the same input and expects the same.
    DeflateStream::Result Compare(uint64_t packedSize, uint64_t expected) {
        DeflateStream plain;
        const DeflateStream::Result p = Inflate(plain, packedSize, expected);
        ParallelInflate parallel(SmallPieces(2));
        const DeflateStream::Result r = Inflate(parallel, packedSize, expected);
        ExpectSameOutcome(r, p);
        return r;
    }
};

// True when zlib finds the raw deflate stream invalid (not only its data changed).
bool ZlibFindsCorrupt(const std::string& packed) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    std::string out(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return rc == Z_DATA_ERROR;
}

TEST_F(ParallelInflateErrorTest, CorruptDataLateInTheStreamIsCorruptAsInThePlainStream) {
    // A stored block from three quarters on whose length check (NLEN) is damaged.
    std::string damaged = packed;
    for (size_t at = packed.size() * 3 / 4; at + 5 < packed.size(); ++at) {
        const auto* p = reinterpret_cast<const unsigned char*>(&packed[at + 1]);
        if (((p[0] | p[1] << 8) ^ (p[2] | p[3] << 8)) != 0xFFFF) continue;
        damaged[at + 3] = static_cast<char>(packed[at + 3] ^ 0x01);
        if (!ZlibFindsCorrupt(damaged)) {
            damaged[at + 3] = packed[at + 3];
            continue;
        }
        WritePacked(damaged);
        DeflateStream plain;
        ASSERT_TRUE(Inflate(plain, damaged.size(), data.size()).corrupt);
        EXPECT_TRUE(Compare(damaged.size(), data.size()).corrupt);
        return;
    }
    FAIL() << "no stored block to damage";
}

TEST_F(ParallelInflateErrorTest, SizesAndTruncationAreTheSameAsInThePlainStream) {
    WritePacked(packed);
    EXPECT_TRUE(Compare(packed.size(), data.size() - 1).tooLong);
    EXPECT_EQ(Compare(packed.size(), data.size() + 1000).produced, data.size());
    // The archive file ends before the packed data does: past the stream's end, and inside.
    const std::string truncated = "the archive ends inside its data (truncated archive)";
    EXPECT_EQ(Compare(packed.size() + 100 * K, data.size()).error, truncated);
    WritePacked(packed.substr(0, packed.size() * 2 / 3));
    const DeflateStream::Result r = Compare(packed.size(), data.size());
    EXPECT_EQ(r.error, truncated);
    EXPECT_TRUE(r.readFailed);
}

TEST_F(ParallelInflateErrorTest, AFailedWriteIsTheErrorOfThePlainStream) {
    WritePacked(packed);
    ParallelInflate parallel(SmallPieces(2));
    EXPECT_EQ(Inflate(parallel, packed.size(), data.size(), "/dev/full").error,
              "write out.bin: No space left on device");
}

}  // namespace
