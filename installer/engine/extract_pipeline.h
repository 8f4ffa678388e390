// Extracts archive entries on worker threads: each worker claims the next entry in archive
// order, inflates it into its own part of the memory and writes its file, while the caller
// follows in archive order (logging and progress) and stops at the first entry that failed.
// Entries too large for the memory bound are streamed by the worker instead, so memory
// stays bounded whatever the archive holds. The central directory is read as the entries
// are needed, and only a bounded window of entries is held at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_descriptor.h"
#include "base/huge_buffer.h"
#include "installer/engine/entry_data.h"
#include "installer/engine/folder_maker.h"
#include "installer/engine/zip_reader.h"

struct ExtractOptions {
    unsigned workers = 2;
    // Memory for entries held at once, by all workers together: each worker inflates into
    // its own part, so that no worker ever waits for memory another one holds. Entries that
    // do not fit in a worker's part are streamed.
    uint64_t memoryBudget = uint64_t{40} << 20;
    // The most one worker's part takes: with few workers, each one's part is sized for the
    // larger entries, with many, the budget is shared out, down to minWorkerBytes.
    uint64_t workerMemory = uint64_t{16} << 20;
    // A worker's part is sized for the largest entry that fits in it, but not below this
    // (small files are taken several at a time, and a streamed entry is inflated in it).
    uint64_t minWorkerBytes = uint64_t{2} << 20;
    // Threads that make the folder entries ahead of the workers.
    unsigned folderThreads = 1;
    // How streamed entries are inflated.
    StreamOptions stream;
};

class ExtractPipeline {
  public:
    ExtractPipeline(std::string archivePath, std::string targetFolder, ExtractOptions options = {});
    // Stops the workers (after the entries they are busy with) and waits for them. Workers
    // also stop claiming entries once one has failed; entries already under way complete.
    ~ExtractPipeline();
    ExtractPipeline(const ExtractPipeline&) = delete;
    ExtractPipeline& operator=(const ExtractPipeline&) = delete;

    // Opens the archive, reads its directory through once (so that a damaged directory is
    // an error before anything is extracted) and starts the workers. With archiveStart, an
    // archive that does not start there in its file is an error too, found before anything
    // is extracted.
    std::string Start(std::optional<uint64_t> archiveStart = std::nullopt);

    uint64_t Count() const { return directory_.Count(); }

    // The name of entry index, which must not have been waited for yet.
    std::string Name(size_t index);

    // Waits until entry index has been extracted; returns its error, empty on success. Once
    // an entry failed, only the entries before it are sure to be waited for. Entries are
    // waited for in order; each is forgotten afterwards.
    std::string Wait(size_t index);

  private:
    struct Slot {
        ZipEntry entry;
        std::string rel;
        bool done = false;
        std::string error;
    };
    struct Job {
        size_t index = 0;
        uint8_t* region = nullptr;  // null: stream the entry
    };
    class Worker;
    // What the caller has been handed ahead of its Name and Wait calls: entries that were
    // done when it last waited, so that following the extraction takes the lock once per
    // batch of entries rather than twice per entry.
    struct Ready {
        std::string name;
        std::string error;
    };

    void Work(unsigned id);
    // Inflates (or streams) one file entry and writes its file.
    std::string ExtractFile(Worker& worker, const Slot& slot, const Job& job);
    // Takes the next file entry to extract, settling folder entries and unusable entries on
    // the way. Called locked; false when there is nothing left to do.
    bool Claim(std::unique_lock<std::mutex>& lock, Worker& worker, Job* job);
    // Takes the next entry as well when it is a file that fits in what is left of the
    // worker's memory; never waits. Called locked.
    bool ClaimNext(Worker& worker, Job* job);
    // The slot of entry index, reading the directory up to it. Called locked; null when the
    // window is full (index too far ahead of the caller).
    Slot* SlotFor(size_t index);
    bool FitsInMemory(const ZipEntry& entry) const;
    // True when the folder entries before entry index have been made (or will not be made
    // ahead: the worker that claims a folder entry then makes it).
    bool FoldersReadyFor(size_t index) const;
    // Called by the folder maker as it goes: wakes the workers that wait for it.
    void FoldersProgressed(size_t madeBefore, bool ended);
    // Moves the done entries after the one just waited for to the caller's side. Called locked.
    void HandOverDone(size_t after);
    uint64_t PlanWorkerMemory(unsigned workers);
    // True while another worker has the file at rel in hand (or, with forFolder, a file
    // inside the folder rel or where one of the folders above it goes).
    bool PathBusy(unsigned worker, const std::string& rel, bool forFolder = false) const;
    // Marks an entry done and wakes who waits. Called locked.
    void Finish(size_t index, std::string error);

    const std::string archivePath_;
    const std::string targetFolder_;
    const ExtractOptions options_;
    uint64_t workerBytes_ = 0;  // each worker's part of the memory
    FileDescriptor archive_;
    ArchiveSource source_;
    ZipDirectory directory_;

    HugeBuffer memory_;  // the workers' parts, one after the other

    std::mutex mutex_;
    std::condition_variable entryDone_;
    std::condition_variable workChanged_;
    std::deque<Slot> window_;
    size_t windowBase_ = 0;  // index of window_.front()
    std::string directoryError_;
    size_t nextClaim_ = 0;
    size_t oldestUnfinished_ = 0;
    // The entry the caller waits for, so that only the completion of a batch of entries up
    // to it wakes the caller.
    size_t awaited_ = SIZE_MAX;
    // A worker waits for a busy path or window room.
    bool workerWaits_ = false;
    // The files each worker has in hand.
    std::vector<std::vector<std::string>> busyRel_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
    // The entry a worker waits for the folder maker to pass (SIZE_MAX: none); the maker
    // wakes it through foldersMade_.
    std::atomic<size_t> folderAwaited_{SIZE_MAX};
    std::condition_variable foldersMade_;
    // Declared after what its callback uses, so that it stops first.
    std::unique_ptr<FolderMaker> folders_;

    // The caller's own: entries handed over, the first being readyBase_.
    std::deque<Ready> ready_;
    size_t readyBase_ = 0;
};
