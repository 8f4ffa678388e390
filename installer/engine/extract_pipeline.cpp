#include "installer/engine/extract_pipeline.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "base/file_io.h"
#include "base/fs_error.h"
#include "installer/engine/extract_tree.h"

namespace {

// Entries the workers may run ahead of the caller. The caller starts following only once
// the archive's copy is done, and by then many workers have long run through a few
// thousand small entries.
constexpr size_t WINDOW_ENTRIES = 16384;
// The caller is woken once this many entries past the awaited one are done (or all are,
// or one failed), not for every entry.
constexpr size_t WAKE_BATCH = 64;
// Small files a worker takes at once, one after the other in the archive: fewer visits to
// the lock, and the workers create their files in different folders rather than queueing
// for the same one.
constexpr size_t CLAIM_BATCH = 16;
// The most a worker reads at once for a batch; a batch that spans more is read entry by entry.
constexpr uint64_t BATCH_READ_LIMIT = 256 << 10;
// The most done entries handed over to the caller at once.
constexpr size_t HAND_OVER_BATCH = 256;
// Workers that caught up with the folder maker are woken once it is this many entries past
// the one they wait for (or done): woken for every entry, they kept the maker waiting for
// the lock, and fell behind it again at once.
constexpr size_t FOLDER_WAKE_AHEAD = 512;

}  // namespace

// What a worker keeps between entries: its own view of the target folder (open folders),
// its decompressor, its part of the memory and the buffers for streaming.
class ExtractPipeline::Worker {
  public:
    Worker(unsigned id, const std::string& targetFolder, uint8_t* memory, uint64_t memoryBytes)
        : id(id), tree(targetFolder), memory_(memory), memoryBytes_(memoryBytes) {}

    unsigned id;
    ExtractTree tree;
    EntryInflater inflater;
    std::optional<EntryStreamer> streamer;

    // Room for the next entry of a batch; null when what is left is too small.
    uint8_t* Allocate(uint64_t size) {
        if (size > memoryBytes_ - memoryUsed_) return nullptr;
        uint8_t* region = memory_ + memoryUsed_;
        memoryUsed_ += size;
        return region;
    }
    // The batch is done with: its entries are written.
    void FreeAll() { memoryUsed_ = 0; }
    // All of the memory, for an entry that is streamed: it is claimed alone.
    std::span<uint8_t> Whole() const { return {memory_, memoryBytes_}; }

    // Reads the stretch of the archive that holds every entry of the batch in one call, when
    // it is short: a batch of small files usually lies in one piece, and on virtual machines
    // a system call costs more than the bytes it moves. Nothing is kept when the read fails;
    // each entry is then read on its own and reports its own error.
    void ReadBatch(const ArchiveSource& archive, const std::vector<const Slot*>& slots) {
        batchBytes_ = 0;
        if (slots.size() < 2) return;
        uint64_t start = UINT64_MAX;
        uint64_t end = 0;
        for (const Slot* slot : slots) {
            const ZipEntry& e = slot->entry;
            start = std::min(start, e.headerOffset);
            end = std::max(end, e.headerOffset + e.headerReadHint + e.compressedSize);
        }
        if (end - start > BATCH_READ_LIMIT) return;
        // Allocated once and never cleared: every byte used is read into first.
        if (!batch_) batch_.reset(new uint8_t[BATCH_READ_LIMIT]);
        size_t got = 0;
        if (!PreadFull(archive.fd, batch_.get(), end - start, static_cast<off_t>(start), &got,
                       archive.path)
                 .empty()) {
            return;
        }
        batchStart_ = start;
        batchBytes_ = got;
    }

    // Inflates entry from the batch's bytes when they hold it; nothing otherwise.
    std::optional<std::string> InflateFromBatch(const ArchiveSource& archive, const ZipEntry& entry,
                                                uint8_t* region, const uint8_t** data) {
        if (entry.headerOffset < batchStart_ || entry.headerOffset - batchStart_ >= batchBytes_) {
            return std::nullopt;
        }
        const size_t at = entry.headerOffset - batchStart_;
        return inflater.InflateRead(archive, entry, batch_.get() + at, batchBytes_ - at, region,
                                    data);
    }

  private:
    uint8_t* const memory_;
    const uint64_t memoryBytes_;
    uint64_t memoryUsed_ = 0;
    std::unique_ptr<uint8_t[]> batch_;
    uint64_t batchStart_ = 0;
    size_t batchBytes_ = 0;
};

ExtractPipeline::ExtractPipeline(std::string archivePath, std::string targetFolder,
                                 ExtractOptions options)
    : archivePath_(std::move(archivePath)),
      targetFolder_(std::move(targetFolder)),
      options_(options) {}

ExtractPipeline::~ExtractPipeline() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (folders_) folders_->Stop();
    workChanged_.notify_all();
    foldersMade_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    folders_.reset();
}

std::string ExtractPipeline::Start(std::optional<uint64_t> archiveStart) {
    std::string err = directory_.Open(archivePath_);
    if (!err.empty()) return err;
    if (archiveStart && directory_.ArchiveStart() != *archiveStart) {
        return archivePath_ + ": the archive starts at " +
               std::to_string(directory_.ArchiveStart()) + ", not at " +
               std::to_string(*archiveStart);
    }
    // The folders are made while the directory is read through below.
    folders_ = std::make_unique<FolderMaker>(archivePath_, targetFolder_, options_.folderThreads,
                                             [this](size_t madeBefore, bool ended) {
                                                 FoldersProgressed(madeBefore, ended);
                                             });
    folders_->Start();
    const unsigned workers = std::max(1u, options_.workers);
    workerBytes_ = PlanWorkerMemory(workers);
    if (!directoryError_.empty()) return directoryError_;

    archive_.Reset(open(archivePath_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!archive_.IsOpen()) return FsError("open", archivePath_, errno);
    struct stat st {};
    if (fstat(archive_.Get(), &st) != 0) return FsError("stat", archivePath_, errno);
    source_.fd = archive_.Get();
    source_.path = archivePath_;
    source_.size = static_cast<uint64_t>(st.st_size);

    try {
        memory_ = HugeBuffer(workerBytes_ * workers);
    } catch (const std::bad_alloc&) {
        return FsError("mmap", "extraction buffer", ENOMEM);
    }

    busyRel_.resize(workers);
    for (unsigned i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this, i] { Work(i); });
        } catch (const std::system_error& e) {
            // Fewer workers do the same work; without any, nothing would be extracted.
            if (workers_.empty()) return "cannot start the extraction: " + e.code().message();
            break;
        }
    }
    return "";
}

uint64_t ExtractPipeline::PlanWorkerMemory(unsigned workers) {
    const uint64_t share = std::min(options_.memoryBudget / workers, options_.workerMemory);
    uint64_t size = options_.minWorkerBytes;
    ZipEntry entry;
    while (directory_.Next(&entry, &directoryError_)) {
        if (entry.isFolder || !EntryUnusableReason(entry).empty()) continue;
        const uint64_t need = RegionSize(entry);
        if (need <= share) size = std::max(size, need);
    }
    directory_.Rewind();
    return std::max<uint64_t>(1, std::min(size, share));
}

bool ExtractPipeline::FitsInMemory(const ZipEntry& entry) const {
    return RegionSize(entry) <= workerBytes_;
}

ExtractPipeline::Slot* ExtractPipeline::SlotFor(size_t index) {
    while (index - windowBase_ >= window_.size()) {
        if (window_.size() >= WINDOW_ENTRIES && index >= windowBase_ + WINDOW_ENTRIES &&
            index != awaited_) {
            return nullptr;
        }
        Slot& slot = window_.emplace_back();
        if (!directoryError_.empty() || !directory_.Next(&slot.entry, &directoryError_)) {
            // The directory read fine before; a failure now is a read error.
            if (directoryError_.empty()) directoryError_ = archivePath_ + ": read error";
            slot.error = directoryError_;
        }
    }
    return &window_[index - windowBase_];
}

bool ExtractPipeline::FoldersReadyFor(size_t index) const {
    return folders_->Ended() || index < folders_->MadeBefore();
}

void ExtractPipeline::FoldersProgressed(size_t madeBefore, bool ended) {
    // A worker sets the index it waits for before it looks at the maker's progress (see
    // Claim), and the maker publishes its progress before it looks at the index: one of
    // them sees the other.
    const size_t awaited = folderAwaited_.load();
    if (awaited == SIZE_MAX) return;
    if (!ended && madeBefore <= awaited + FOLDER_WAKE_AHEAD) return;
    if (folderAwaited_.exchange(SIZE_MAX) == SIZE_MAX) return;
    { std::lock_guard lock(mutex_); }  // the worker is waiting by the time this is taken
    foldersMade_.notify_all();
}

namespace {

// Whether inner lies inside the folder outer.
bool Inside(const std::string& inner, const std::string& outer) {
    return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

}  // namespace

bool ExtractPipeline::PathBusy(unsigned worker, const std::string& rel, bool forFolder) const {
    for (unsigned w = 0; w < busyRel_.size(); ++w) {
        if (w == worker) continue;  // a worker writes its own files in archive order
        for (const std::string& busy : busyRel_[w]) {
            if (busy == rel) return true;
            if (forFolder && (Inside(busy, rel) || Inside(rel, busy))) return true;
        }
    }
    return false;
}

bool ExtractPipeline::Claim(std::unique_lock<std::mutex>& lock, Worker& worker, Job* job) {
    for (;;) {
        if (stop_ || nextClaim_ >= Count()) return false;
        const size_t i = nextClaim_;
        Slot* slot = SlotFor(i);
        if (slot == nullptr) {
            workerWaits_ = true;
            workChanged_.wait(lock);
            continue;
        }
        const ZipEntry& entry = slot->entry;

        if (!FoldersReadyFor(i)) {
            folderAwaited_ = i;
            if (!FoldersReadyFor(i)) foldersMade_.wait(lock);
            continue;
        }
        std::string error = slot->error;
        if (error.empty()) error = ExtractTree::RelativePath(entry.name, &slot->rel);
        if (error.empty() && entry.isFolder) {
            // Folders are made in archive order, by the folder maker or else here, so that a
            // folder's own entry and the files inside it cannot race to create it with
            // different modes. A failure is not reported: the files inside report theirs.
            const bool madeAhead = folders_->MadeAhead(i);
            // Earlier files that may make this folder first (inside it, or of its own name),
            // or that stand where a folder above it goes, are written first, as in archive
            // order.
            if (!madeAhead && PathBusy(worker.id, slot->rel, /*forFolder=*/true)) {
                workerWaits_ = true;
                workChanged_.wait(lock);
                continue;
            }
            if (!madeAhead) worker.tree.MakeFolder(slot->rel, entry.mode);
            ++nextClaim_;
            Finish(i, "");
            continue;
        }
        if (error.empty()) error = EntryUnusableReason(entry);
        if (!error.empty()) {
            ++nextClaim_;
            Finish(i, std::move(error));
            continue;
        }
        // A later entry of the same name replaces the earlier one, as in archive order:
        // it waits until the earlier one is written.
        if (PathBusy(worker.id, slot->rel)) {
            workerWaits_ = true;
            workChanged_.wait(lock);
            continue;
        }

        job->index = i;
        job->region = nullptr;
        // A batch starts with the worker's memory free, so an entry that fits always fits.
        worker.FreeAll();
        if (FitsInMemory(entry)) job->region = worker.Allocate(RegionSize(entry));
        busyRel_[worker.id].push_back(slot->rel);
        ++nextClaim_;
        return true;
    }
}

bool ExtractPipeline::ClaimNext(Worker& worker, Job* job) {
    if (stop_ || nextClaim_ >= Count()) return false;
    const size_t i = nextClaim_;
    if (!FoldersReadyFor(i)) return false;
    Slot* slot = SlotFor(i);
    if (slot == nullptr || !slot->error.empty()) return false;
    const ZipEntry& entry = slot->entry;
    if (entry.isFolder || !EntryUnusableReason(entry).empty() || !FitsInMemory(entry)) {
        return false;
    }
    if (!ExtractTree::RelativePath(entry.name, &slot->rel).empty()) return false;
    if (PathBusy(worker.id, slot->rel)) return false;
    job->region = worker.Allocate(RegionSize(entry));
    if (job->region == nullptr) return false;
    job->index = i;
    busyRel_[worker.id].push_back(slot->rel);
    ++nextClaim_;
    return true;
}

void ExtractPipeline::Work(unsigned id) {
    Worker worker(id, targetFolder_, memory_.Data() + id * workerBytes_, workerBytes_);
    std::unique_lock lock(mutex_);
    std::vector<Job> batch;
    // The slots stay put: the window only drops entries that are done.
    std::vector<const Slot*> slots;
    std::vector<std::string> errors;
    Job job;
    while (Claim(lock, worker, &job)) {
        batch.assign(1, job);
        slots.assign(1, &window_[job.index - windowBase_]);
        if (job.region != nullptr) {
            while (batch.size() < CLAIM_BATCH && ClaimNext(worker, &job)) {
                batch.push_back(job);
                slots.push_back(&window_[job.index - windowBase_]);
            }
        }
        lock.unlock();
        worker.ReadBatch(source_, slots);
        errors.clear();
        for (size_t k = 0; k < batch.size(); ++k) {
            try {
                errors.push_back(ExtractFile(worker, *slots[k], batch[k]));
            } catch (const std::bad_alloc&) {
                errors.push_back(EntryError(slots[k]->entry, "out of memory"));
            }
        }
        lock.lock();
        busyRel_[worker.id].clear();
        for (size_t k = 0; k < batch.size(); ++k) Finish(batch[k].index, std::move(errors[k]));
    }
}

std::string ExtractPipeline::ExtractFile(Worker& worker, const Slot& slot, const Job& job) {
    const ZipEntry& entry = slot.entry;
    const std::string outPath = worker.tree.DisplayPath(slot.rel);
    FileDescriptor out;
    std::string error;
    if (job.region == nullptr) {
        if (!worker.streamer) worker.streamer.emplace(options_.stream);
        error = worker.tree.CreateFile(slot.rel, entry.mode, &out);
        if (error.empty()) {
            error = worker.streamer->Extract(source_, entry, out.Get(), outPath, worker.Whole());
        }
    } else {
        // Inflate first, so that a corrupt entry leaves no file behind.
        const uint8_t* data = nullptr;
        std::optional<std::string> read =
            worker.InflateFromBatch(source_, entry, job.region, &data);
        error = read ? *read : worker.inflater.Inflate(source_, entry, job.region, &data);
        if (error.empty()) error = worker.tree.CreateFile(slot.rel, entry.mode, &out);
        if (error.empty()) error = WriteAll(out.Get(), data, entry.uncompressedSize, outPath);
    }
    if (error.empty()) error = out.Close(outPath);
    return error;
}

void ExtractPipeline::Finish(size_t index, std::string error) {
    Slot& slot = window_[index - windowBase_];
    // After a failure the extraction ends there: claim nothing more.
    if (!error.empty()) {
        stop_ = true;
        folders_->Stop();
    }
    slot.error = std::move(error);
    slot.done = true;

    while (oldestUnfinished_ < nextClaim_ && window_[oldestUnfinished_ - windowBase_].done) {
        ++oldestUnfinished_;
    }
    if (awaited_ != SIZE_MAX &&
        (stop_ || oldestUnfinished_ >= std::min<size_t>(awaited_ + WAKE_BATCH, Count()) ||
         (window_[awaited_ - windowBase_].done && nextClaim_ >= windowBase_ + WINDOW_ENTRIES))) {
        entryDone_.notify_one();
    }
    if (workerWaits_) {
        workerWaits_ = false;
        workChanged_.notify_all();
    }
}

std::string ExtractPipeline::Name(size_t index) {
    if (index >= readyBase_ && index - readyBase_ < ready_.size()) {
        return ready_[index - readyBase_].name;
    }
    std::lock_guard lock(mutex_);
    awaited_ = index;
    const Slot* slot = SlotFor(index);
    awaited_ = SIZE_MAX;
    return slot->entry.name;
}

std::string ExtractPipeline::Wait(size_t index) {
    if (!ready_.empty() && index == readyBase_) {
        std::string error = std::move(ready_.front().error);
        ready_.pop_front();
        ++readyBase_;
        return error;
    }
    std::unique_lock lock(mutex_);
    awaited_ = index;
    Slot* slot = SlotFor(index);
    entryDone_.wait(lock, [&] { return slot->done; });
    awaited_ = SIZE_MAX;
    std::string error = slot->error;
    // Forget what is done up to here; workers waiting for window room may go on.
    while (!window_.empty() && windowBase_ <= index && window_.front().done &&
           windowBase_ < oldestUnfinished_) {
        window_.pop_front();
        ++windowBase_;
    }
    HandOverDone(index);
    if (workerWaits_) {
        workerWaits_ = false;
        workChanged_.notify_all();
    }
    return error;
}

void ExtractPipeline::HandOverDone(size_t after) {
    ready_.clear();
    readyBase_ = after + 1;
    // Only entries past the one waited for, in order, with nothing before them left behind.
    if (windowBase_ != readyBase_) return;
    while (ready_.size() < HAND_OVER_BATCH && !window_.empty() && window_.front().done &&
           windowBase_ < oldestUnfinished_) {
        Slot& slot = window_.front();
        ready_.push_back({std::move(slot.entry.name), std::move(slot.error)});
        window_.pop_front();
        ++windowBase_;
    }
}
