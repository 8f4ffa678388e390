/*
 * Serialises ZIP headers into byte strings and leaves writing them to the caller, so no state is
 * kept between calls. The functions append fields in on-disk order through one little-endian
 * helper. A value too big for its 32-bit field is replaced by the all-ones mark, and the real
 * value goes to a Zip64 extra field or record; both sides use the same threshold, so marks and
 * extras stay in step.
 */
#include "zip_records.h"

#include <time.h>

#include <algorithm>

namespace {

constexpr uint16_t MADE_BY_UNIX_20 = (3u << 8) | 20u;
constexpr uint16_t NEEDS_20 = 20;
constexpr uint16_t NEEDS_ZIP64 = 45;
constexpr uint16_t ZIP64_EXTRA_ID = 0x0001;

// Low byte first, whatever the host's byte order: 0x0403 in 2 bytes gives 03 04. Higher bytes are
// dropped.
void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A value equal to the mark counts as too big, since a reader would take it for the mark.
uint32_t Fit32(uint64_t value) { return value >= ZIP_MARK32 ? ZIP_MARK32 : uint32_t(value); }

// The central header's Zip64 values: each one whose 32-bit field is marked, in this order.
std::string CentralZip64Extra(const ZipEntryFields& e) {
    std::string values;
    if (e.size >= ZIP_MARK32) Put(values, e.size, 8);
    if (e.compressedSize >= ZIP_MARK32) Put(values, e.compressedSize, 8);
    if (e.localHeaderOffset >= ZIP_MARK32) Put(values, e.localHeaderOffset, 8);
    if (values.empty()) return "";
    std::string extra;
    Put(extra, ZIP64_EXTRA_ID, 2);
    // Counts the values alone, without this 4-byte prefix: 8, 16 or 24.
    Put(extra, values.size(), 2);
    return extra + values;
}

}  // namespace

std::string LocalHeader(const ZipEntryFields& e) {
    std::string h;
    Put(h, 0x04034b50, 4);
    Put(h, e.zip64Local ? NEEDS_ZIP64 : NEEDS_20, 2);
    Put(h, 0, 2);  // flags
    Put(h, e.method, 2);
    Put(h, e.dosTime, 2);
    Put(h, e.dosDate, 2);
    Put(h, e.crc, 4);
    Put(h, e.zip64Local ? ZIP_MARK32 : Fit32(e.compressedSize), 4);
    Put(h, e.zip64Local ? ZIP_MARK32 : Fit32(e.size), 4);
    Put(h, e.name.size(), 2);
    // Id 2, length 2 and two 8-byte sizes make 20.
    Put(h, e.zip64Local ? 20 : 0, 2);
    h += e.name;
    if (e.zip64Local) {
        Put(h, ZIP64_EXTRA_ID, 2);
        Put(h, 16, 2);
        Put(h, e.size, 8);
        Put(h, e.compressedSize, 8);
    }
    return h;
}

uint64_t LocalZip64CompressedSizeAt(const ZipEntryFields& entry) {
    // Fixed header, name, the extra's id and length, then the uncompressed size: a 5-byte name
    // gives 47.
    return 30 + entry.name.size() + 4 + 8;
}

std::string CentralHeader(const ZipEntryFields& e) {
    const std::string extra = CentralZip64Extra(e);
    std::string h;
    Put(h, 0x02014b50, 4);
    Put(h, MADE_BY_UNIX_20, 2);
    Put(h, (e.zip64Local || !extra.empty()) ? NEEDS_ZIP64 : NEEDS_20, 2);
    Put(h, 0, 2);  // flags
    Put(h, e.method, 2);
    Put(h, e.dosTime, 2);
    Put(h, e.dosDate, 2);
    Put(h, e.crc, 4);
    // Sizes that fit are written plainly here, even when the local header marked them.
    Put(h, Fit32(e.compressedSize), 4);
    Put(h, Fit32(e.size), 4);
    Put(h, e.name.size(), 2);
    Put(h, extra.size(), 2);
    Put(h, 0, 2);  // comment length
    Put(h, 0, 2);  // disk number
    Put(h, 0, 2);  // internal attributes
    Put(h, e.externalAttributes, 4);
    Put(h, Fit32(e.localHeaderOffset), 4);
    return h + e.name + extra;
}

std::string EndRecords(uint64_t entries, uint64_t directoryOffset, uint64_t directorySize) {
    const bool zip64 =
        entries >= ZIP_MARK16 || directoryOffset >= ZIP_MARK32 || directorySize >= ZIP_MARK32;
    std::string out;
    if (zip64) {
        // The locator points here, so these records must directly follow the directory.
        const uint64_t recordAt = directoryOffset + directorySize;
        Put(out, 0x06064b50, 4);
        // The 56-byte record less its 12-byte signature and size field.
        Put(out, 44, 8);  // the record's size after this field
        Put(out, (MADE_BY_UNIX_20 & 0xFF00) | NEEDS_ZIP64, 2);
        Put(out, NEEDS_ZIP64, 2);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, entries, 8);
        Put(out, entries, 8);
        Put(out, directorySize, 8);
        Put(out, directoryOffset, 8);
        Put(out, 0x07064b50, 4);
        Put(out, 0, 4);
        Put(out, recordAt, 8);
        Put(out, 1, 4);
    }
    const uint64_t count = std::min<uint64_t>(entries, ZIP_MARK16);
    Put(out, 0x06054b50, 4);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, count, 2);
    Put(out, count, 2);
    Put(out, Fit32(directorySize), 4);
    Put(out, Fit32(directoryOffset), 4);
    Put(out, 0, 2);  // comment length
    return out;
}

void DosTimeDate(int64_t mtime, uint16_t& dosTime, uint16_t& dosDate) {
    struct tm local {};
    const time_t t = static_cast<time_t>(mtime);
    localtime_r(&t, &local);
    const int year = std::max(local.tm_year + 1900, 1980) - 1980;
    // Year from bit 9, month from bit 5, then day: 15 March 2024 gives (44 << 9) | (3 << 5) | 15 =
    // 0x586F.
    dosDate = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    dosTime =
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}
