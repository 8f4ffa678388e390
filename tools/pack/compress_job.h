// The packer's unit of work: a whole file, or one piece of a big file. Files up to
// WHOLE_FILE_LIMIT are deflated in one go (and stored when deflate does not make them
// smaller); bigger ones are cut into CHUNK_LEN pieces that are deflated side by side and
// joined into one deflate stream, so that no file needs more than a piece in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folder_listing.h"

inline constexpr uint64_t WHOLE_FILE_LIMIT = 16u << 20;
inline constexpr uint64_t CHUNK_LEN = 4u << 20;

struct CompressJob {
    size_t entry = 0;  // index into the entry list
    uint64_t offset = 0;
    uint64_t length = 0;
    bool wholeFile = false;  // the file in one piece, stored or deflated as pays best
    bool last = false;       // the file's last piece: it ends the deflate stream
};

// The jobs of every file entry, in entry order; firstJob[i] is entry i's first job (folders
// have none; a file's jobs run up to the next file's first job).
struct JobPlan {
    std::vector<CompressJob> jobs;
    std::vector<size_t> firstJob;  // one per entry, plus jobs.size() at the end
};

JobPlan PlanJobs(const std::vector<PackEntry>& entries);

// One job's outcome: the bytes to write (deflated, or the file's own bytes when stored), the
// CRC-32 of the file bytes it covers, or the error that stopped it.
struct CompressedPiece {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    uint32_t crc = 0;
    bool stored = false;
    std::string error;
};
