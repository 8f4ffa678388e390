// The records' Zip64 rules: which values move to the Zip64 extra field and when the archive
// needs the Zip64 end records, read back field by field.
#include "zip_records.h"

#include <gtest/gtest.h>

#include "base/byte_reader.h"

namespace {

// The pointer aims into the string's own buffer, so the string must outlive every read; a
// temporary lasts only to the end of its full expression.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// An empty extra list means that all three values fit their 32-bit fields and no extra field may
// be written.
struct CentralCase {
    uint64_t size, compressedSize, offset;
    std::vector<uint64_t> extra;  // the Zip64 values, in their order
};

TEST(ZipRecords, CentralHeaderMovesWhatDoesNotFitToTheZip64Extra) {
    const uint64_t big = 5ull << 30;
    // ZIP_MARK32 - 1 is the largest value that stays in its 32-bit field. With only the size too
    // big, the extra holds that one value, so a reader must look at the marks to know which values
    // it has.
    const CentralCase cases[] = {
        {100, 50, 7, {}},      {ZIP_MARK32 - 1, ZIP_MARK32 - 1, ZIP_MARK32 - 1, {}},
        {big, 90, 7, {big}},   {big, big + 1, 7, {big, big + 1}},
        {100, 50, big, {big}}, {big, big + 1, big + 2, {big, big + 1, big + 2}},
    };
    for (const CentralCase& c : cases) {
        SCOPED_TRACE(c.size);
        ZipEntryFields e;
        e.name = "data/x";
        e.size = c.size;
        e.compressedSize = c.compressedSize;
        e.localHeaderOffset = c.offset;
        const std::string h = CentralHeader(e);
        const uint8_t* p = Bytes(h);
        ASSERT_EQ(Le32(p), 0x02014b50u);
        EXPECT_EQ(Le16(p + 6), c.extra.empty() ? 20 : 45);
        EXPECT_EQ(Le32(p + 20), c.compressedSize >= ZIP_MARK32 ? ZIP_MARK32 : c.compressedSize);
        EXPECT_EQ(Le32(p + 24), c.size >= ZIP_MARK32 ? ZIP_MARK32 : c.size);
        EXPECT_EQ(Le32(p + 42), c.offset >= ZIP_MARK32 ? ZIP_MARK32 : c.offset);
        const uint16_t extraLen = Le16(p + 30);
        // The header is 46 fixed bytes, the name and the extra field, with nothing after them;
        // this also keeps the reads below inside the string.
        ASSERT_EQ(h.size(), 46 + e.name.size() + extraLen);
        if (c.extra.empty()) {
            EXPECT_EQ(extraLen, 0);
            continue;
        }
        const uint8_t* x = p + 46 + e.name.size();
        EXPECT_EQ(Le16(x), 1);
        // The stored length leaves out the four bytes of id and length: three moved values give
        // 24.
        ASSERT_EQ(Le16(x + 2), 8 * c.extra.size());
        for (size_t i = 0; i < c.extra.size(); ++i) EXPECT_EQ(Le64(x + 4 + 8 * i), c.extra[i]);
    }
}

TEST(ZipRecords, Zip64LocalHeaderCarriesBothSizesWhereThePatchGoes) {
    ZipEntryFields e;
    e.name = "huge.bin";
    e.size = 6ull << 30;
    e.compressedSize = 0x123456789ull;
    e.zip64Local = true;
    const std::string h = LocalHeader(e);
    const uint8_t* p = Bytes(h);
    EXPECT_EQ(Le32(p + 18), ZIP_MARK32);
    EXPECT_EQ(Le32(p + 22), ZIP_MARK32);
    // The extra field follows 30 fixed bytes and the 8-byte name, so its first value is at 30 + 8
    // + 4 = 42.
    EXPECT_EQ(Le64(p + 30 + e.name.size() + 4), e.size);
    EXPECT_EQ(Le64(p + LocalZip64CompressedSizeAt(e)), e.compressedSize);
    e.zip64Local = false;
    e.compressedSize = 77;
    EXPECT_EQ(Le32(Bytes(LocalHeader(e)) + LOCAL_COMPRESSED_SIZE_AT), 77u);
}

struct EndCase {
    uint64_t entries, offset, size;
    bool zip64;
};

TEST(ZipRecords, EndRecordsGoZip64ForManyEntriesOrFarDirectories) {
    // A count of 65534 still fits 16 bits, while 65535 is itself the mark and so needs the Zip64
    // records.
    const EndCase cases[] = {
        {9858, 200000000, 900000, false}, {65534, 1000, 1000, false}, {65535, 1000, 1000, true},
        {110507, 1000, 1000, true},       {3, 5ull << 30, 100, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::string r = EndRecords(c.entries, c.offset, c.size);
        ASSERT_EQ(r.size(), c.zip64 ? 56u + 20u + 22u : 22u);
        // The plain end record comes last in both layouts, so it is found by counting back its 22
        // bytes.
        const uint8_t* end = Bytes(r) + r.size() - 22;
        ASSERT_EQ(Le32(end), 0x06054b50u);
        EXPECT_EQ(Le16(end + 10), c.entries >= 0xFFFF ? 0xFFFF : c.entries);
        EXPECT_EQ(Le32(end + 16), c.offset >= ZIP_MARK32 ? ZIP_MARK32 : c.offset);
        EXPECT_EQ(Le16(end + 20), 0);  // no comment
        if (!c.zip64) continue;
        const uint8_t* z = Bytes(r);
        ASSERT_EQ(Le32(z), 0x06064b50u);
        EXPECT_EQ(Le64(z + 32), c.entries);
        EXPECT_EQ(Le64(z + 40), c.size);
        EXPECT_EQ(Le64(z + 48), c.offset);
        ASSERT_EQ(Le32(z + 56), 0x07064b50u);
        // The locator starts at 56 and holds this offset 8 bytes in. In the last case it is
        // 5368709120 + 100 = 5368709220.
        EXPECT_EQ(Le64(z + 64), c.offset + c.size);  // where the Zip64 end record starts
    }
}

}  // namespace
