#include "installer/engine/stored_length_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The byte-at-a-time answer that the fast scan must give.
size_t FirstByEveryByte(const std::vector<uint8_t>& bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (StoredLengthAt(bytes.data() + i)) return i;
    }
    return n;
}

void PlantLength(std::vector<uint8_t>* bytes, size_t at, uint16_t len) {
    (*bytes)[at] = static_cast<uint8_t>(len);
    (*bytes)[at + 1] = static_cast<uint8_t>(len >> 8);
    (*bytes)[at + 2] = static_cast<uint8_t>(~len);
    (*bytes)[at + 3] = static_cast<uint8_t>(~len >> 8);
}

}  // namespace

TEST(StoredLengthScanTest, FindsTheFirstLengthAtEveryPlaceAndLength) {
    // Every place in and around the sixteen-byte steps, and at the very end of the range.
    for (size_t n = 1; n <= 70; ++n) {
        for (size_t at = 0; at < n; ++at) {
            std::vector<uint8_t> bytes(n + 3, 0);
            PlantLength(&bytes, at, 0x1234);
            ASSERT_EQ(FindStoredLength(bytes.data(), n), at) << "n " << n << ", at " << at;
        }
        const std::vector<uint8_t> none(n + 3, 0);
        ASSERT_EQ(FindStoredLength(none.data(), n), n) << "n " << n;
    }
}

TEST(StoredLengthScanTest, HalfALengthIsNoLengthAndTheFirstOfTwoIsFound) {
    std::vector<uint8_t> bytes(64, 0);
    bytes[10] = 0x12;  // its low byte's complement two bytes on, the high byte's is not
    bytes[12] = 0xED;
    EXPECT_EQ(FindStoredLength(bytes.data(), 61), 61u);
    bytes[13] = 0xFF;  // now LEN 0x0012 at 10 and NLEN 0xFFED at 12
    EXPECT_EQ(FindStoredLength(bytes.data(), 61), 10u);
    PlantLength(&bytes, 3, 0x00FF);
    EXPECT_EQ(FindStoredLength(bytes.data(), 61), 3u);
}

TEST(StoredLengthScanTest, RandomBytesGiveWhatEveryByteGives) {
    std::mt19937 rng(7);
    // Bytes from a small alphabet of complements, so that lengths turn up often and in
    // every place.
    const uint8_t alphabet[] = {0x00, 0xFF, 0x0F, 0xF0, 0x5A, 0xA5};
    for (int round = 0; round < 2000; ++round) {
        const size_t n = 1 + rng() % 200;
        std::vector<uint8_t> bytes(n + 3);
        for (uint8_t& b : bytes) b = alphabet[rng() % 6];
        ASSERT_EQ(FindStoredLength(bytes.data(), n), FirstByEveryByte(bytes, n)) << "round " << round;
    }
}
