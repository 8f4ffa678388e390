// Extracts archive entries on worker threads: each worker claims the next entry in archive
// order, inflates it into a shared ring of memory and writes its file, while the caller
// follows in archive order (logging and progress) and stops at the first entry that failed.
// Entries too large for the memory bound are streamed by the worker instead, so memory
// stays bounded whatever the archive holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "installer/entry_data.h"
#include "installer/file_io.h"
#include "installer/zip_reader.h"

struct ExtractOptions {
    unsigned workers = 2;
    // Memory for unpacked data held at once: the ring plus one mapped packed entry. Entries
    // that cannot be inflated within it are streamed.
    uint64_t memoryBudget = uint64_t{52} << 20;
    // The ring is sized for the largest entry that fits the budget, but not below this.
    uint64_t minRingBytes = uint64_t{8} << 20;
};

class ExtractPipeline {
  public:
    ExtractPipeline(std::string archivePath, std::string targetFolder,
                    const std::vector<ZipEntry>& entries, ExtractOptions options = {});
    // Stops the workers (after the entries they are busy with) and waits for them. Workers
    // also stop claiming entries once one has failed; entries already under way complete.
    ~ExtractPipeline();
    ExtractPipeline(const ExtractPipeline&) = delete;
    ExtractPipeline& operator=(const ExtractPipeline&) = delete;

    // Opens the archive and starts the workers.
    std::string Start();

    // Waits until entry index has been extracted; returns its error, empty on success. Once
    // an entry failed, only the entries before it are sure to be waited for.
    std::string Wait(size_t index);

  private:
    struct Slot {
        bool done = false;
        std::string error;
        bool usesRing = false;
        uint64_t ringEnd = 0;  // ring position up to which finishing this entry frees
    };
    struct Job {
        size_t index = 0;
        std::string rel;
        uint8_t* region = nullptr;  // null: stream the entry
    };
    class Worker;

    void Work();
    // Inflates (or streams) one file entry and writes its file.
    std::string ExtractFile(Worker& worker, const Job& job);
    // Takes the next file entry to extract, settling folder entries and unusable entries on
    // the way. Called locked; false when there is nothing left to do.
    bool Claim(std::unique_lock<std::mutex>& lock, Worker& worker, Job* job);
    bool FitsInMemory(const ZipEntry& entry) const;
    uint64_t PlanRingSize() const;
    // Reserves size bytes of the ring; false when they do not fit yet.
    bool Reserve(uint64_t size, uint8_t** region, uint64_t* end);
    // Marks an entry done, frees ring space no earlier entry holds and wakes who waits.
    // Called locked.
    void Finish(size_t index, std::string error);

    const std::string archivePath_;
    const std::string targetFolder_;
    const std::vector<ZipEntry>& entries_;
    const ExtractOptions options_;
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
    std::condition_variable entryDone_;
    std::condition_variable spaceFreed_;
    std::vector<Slot> slots_;
    size_t nextClaim_ = 0;
    size_t oldestUnfinished_ = 0;
    uint64_t ringHead_ = 0;  // positions grow forever; the ring offset is position % size
    uint64_t ringTail_ = 0;
    // The entry the caller waits for, so that only its completion wakes the caller.
    size_t awaited_ = SIZE_MAX;
    // Ring bytes the next claim waits for (0: no worker waits), so that finishing an entry
    // wakes the workers only when their entry fits.
    uint64_t spaceWanted_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};
