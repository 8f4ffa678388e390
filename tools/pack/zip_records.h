// The ZIP records the packer writes: local headers, central directory headers and the end
// records, Zip64 where a value does not fit its 16- or 32-bit field.
#pragma once

#include <cstdint>
#include <string>

// What the headers say about one entry.
struct ZipEntryFields {
    std::string name;  // folders end with '/'
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t externalAttributes = 0;
    uint64_t localHeaderOffset = 0;
    // The local header carries a Zip64 extra field with both sizes (decided before the data is
    // written, since the header comes first).
    bool zip64Local = false;
};

inline constexpr uint32_t ZIP_MARK32 = 0xFFFFFFFF;
inline constexpr uint16_t ZIP_MARK16 = 0xFFFF;

// The local header; with zip64Local its sizes sit in the extra field.
std::string LocalHeader(const ZipEntryFields& entry);

// Where the CRC-32 and the compressed size sit inside LocalHeader's bytes, for entries whose
// data is streamed and whose header is completed afterwards.
inline constexpr uint64_t LOCAL_CRC_AT = 14;
inline constexpr uint64_t LOCAL_COMPRESSED_SIZE_AT = 18;
uint64_t LocalZip64CompressedSizeAt(const ZipEntryFields& entry);

// The central directory header; sizes and the offset that do not fit go to a Zip64 extra.
std::string CentralHeader(const ZipEntryFields& entry);

// The end records after a central directory of `entries` entries: a Zip64 end record and its
// locator when a count or a position does not fit the plain end record, then that record.
std::string EndRecords(uint64_t entries, uint64_t directoryOffset, uint64_t directorySize);

// MS-DOS time and date of a modification time in local time, as zip and minizip write them
// (years before 1980 become 1980).
void DosTimeDate(int64_t mtime, uint16_t& dosTime, uint16_t& dosDate);
