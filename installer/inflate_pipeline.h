// Inflates archive entries ahead of the extraction on worker threads, into a fixed ring of
// memory, so that the extraction (which logs, creates and writes files in archive order)
// rarely waits for decompression. Entries too large for the ring are left to the caller,
// which streams them; so memory stays bounded whatever the archive holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "installer/entry_data.h"
#include "installer/file_io.h"
#include "installer/zip_reader.h"

struct InflatePipelineOptions {
    unsigned workers = 2;
    // Memory for unpacked data held at once: the ring plus one mapped packed entry. Entries
    // that cannot be inflated within it are streamed by the caller.
    uint64_t memoryBudget = uint64_t{52} << 20;
    // The ring is sized for the largest entry that fits the budget, but not below this.
    uint64_t minRingBytes = uint64_t{8} << 20;
};

// What the caller gets for one entry, in archive order.
struct InflatedEntry {
    enum class Kind {
        Data,    // data/size hold the whole unpacked entry, CRC checked
        Stream,  // too large: the caller streams it from the archive itself
        Folder,  // nothing to read
        Error,   // error says why the entry cannot be read
    };
    Kind kind = Kind::Data;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::string error;
};

class InflatePipeline {
  public:
    InflatePipeline(std::string archivePath, const std::vector<ZipEntry>& entries,
                    InflatePipelineOptions options = {});
    // Stops the workers and waits for them.
    ~InflatePipeline();
    InflatePipeline(const InflatePipeline&) = delete;
    InflatePipeline& operator=(const InflatePipeline&) = delete;

    // Opens the archive and starts the workers.
    std::string Start();

    // Waits until entry index (taken in order, each once) is ready. The data stays valid
    // until Release(index).
    InflatedEntry Take(size_t index);
    void Release(size_t index);

    // The archive, for streaming the entries left to the caller.
    const ArchiveSource& Archive() const { return source_; }

  private:
    enum class State : uint8_t { Pending, Done };
    struct Slot {
        State state = State::Pending;
        InflatedEntry result;
        uint64_t ringEnd = 0;  // ring position freed by Release; 0 when no ring space used
    };

    void Work();
    // Claims the next entry and, for an in-memory one, its ring space. Called locked; false
    // when there is nothing left to do.
    bool Claim(std::unique_lock<std::mutex>& lock, size_t* index, uint8_t** region);
    // Reserves size bytes of the ring; false when they do not fit yet.
    bool Reserve(uint64_t size, uint8_t** region, uint64_t* end);
    // Marks a slot done and wakes the caller when it waits for it. Called locked.
    void Settle(size_t index);
    bool FitsInMemory(const ZipEntry& entry) const;
    uint64_t PlanRingSize() const;

    const std::string archivePath_;
    const std::vector<ZipEntry>& entries_;
    const InflatePipelineOptions options_;
    const uint64_t ringSize_;
    FileDescriptor archive_;
    ArchiveSource source_;
    std::mutex largeInputMutex_;
    struct RingMemory {
        uint8_t* base = nullptr;
        size_t length = 0;
        ~RingMemory();
    };
    RingMemory ring_;

    std::mutex mutex_;
    std::condition_variable slotDone_;
    std::condition_variable spaceFreed_;
    std::vector<Slot> slots_;
    size_t nextClaim_ = 0;
    // The entry the caller waits for in Take, so that only its completion wakes it.
    size_t awaited_ = SIZE_MAX;
    // Ring bytes the next claim waits for (0: no worker waits), so that a release wakes the
    // workers only when their entry fits.
    uint64_t spaceWanted_ = 0;
    uint64_t ringHead_ = 0;  // positions grow forever; the ring offset is position % size
    uint64_t ringTail_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};
