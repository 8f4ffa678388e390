#include "installer/extract_pipeline.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "installer/extract_tree.h"
#include "installer/fs_error.h"

// What a worker keeps between entries: its own view of the target folder (open folders),
// its decompressor, and the buffers for streaming.
class ExtractPipeline::Worker {
  public:
    explicit Worker(const std::string& targetFolder) : tree(targetFolder) {}

    ExtractTree tree;
    EntryInflater inflater;
    std::optional<EntryStreamer> streamer;
};

ExtractPipeline::RingMemory::~RingMemory() {
    if (base != nullptr) munmap(base, length);
}

ExtractPipeline::ExtractPipeline(std::string archivePath, std::string targetFolder,
                                 const std::vector<ZipEntry>& entries, ExtractOptions options)
    : archivePath_(std::move(archivePath)),
      targetFolder_(std::move(targetFolder)),
      entries_(entries),
      options_(options),
      ringSize_(PlanRingSize()),
      slots_(entries.size()) {}

ExtractPipeline::~ExtractPipeline() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    spaceFreed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::string ExtractPipeline::Start() {
    archive_.Reset(open(archivePath_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!archive_.IsOpen()) return FsError("open", archivePath_, errno);
    struct stat st {};
    if (fstat(archive_.Get(), &st) != 0) return FsError("stat", archivePath_, errno);
    source_.fd = archive_.Get();
    source_.path = archivePath_;
    source_.size = static_cast<uint64_t>(st.st_size);
    source_.largeInputMutex = &largeInputMutex_;

    // Anonymous memory with huge pages where the system offers them: tens of megabytes are
    // written through, and faulting them in 4 KiB at a time costs more than it should.
    ring_.length = ringSize_;
    void* ring =
        mmap(nullptr, ring_.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ring == MAP_FAILED) return FsError("mmap", "extraction buffer", errno);
    ring_.base = static_cast<uint8_t*>(ring);
    madvise(ring_.base, ring_.length, MADV_HUGEPAGE);

    const unsigned count = std::max(1u, options_.workers);
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
    return "";
}

uint64_t ExtractPipeline::PlanRingSize() const {
    uint64_t size = options_.minRingBytes;
    for (const ZipEntry& entry : entries_) {
        if (entry.isFolder || !EntryUnusableReason(entry).empty()) continue;
        const uint64_t need = RegionSize(entry);
        if (need + MappedSize(entry) <= options_.memoryBudget) size = std::max(size, need);
    }
    return std::min(size, options_.memoryBudget);
}

bool ExtractPipeline::FitsInMemory(const ZipEntry& entry) const {
    return RegionSize(entry) <= ringSize_ && ringSize_ + MappedSize(entry) <= options_.memoryBudget;
}

bool ExtractPipeline::Reserve(uint64_t size, uint8_t** region, uint64_t* end) {
    if (ringHead_ == ringTail_) {
        // Empty: start over at the ring's beginning, so that any size up to the whole fits.
        ringHead_ = ringTail_ = (ringHead_ + ringSize_ - 1) / ringSize_ * ringSize_;
    }
    const uint64_t offset = ringHead_ % ringSize_;
    // A region never wraps: skip the ring's tail end when it is too short.
    const uint64_t pad = offset + size > ringSize_ ? ringSize_ - offset : 0;
    if (ringHead_ + pad + size - ringTail_ > ringSize_) {
        spaceWanted_ = pad + size;
        return false;
    }
    ringHead_ += pad;
    *region = ring_.base + ringHead_ % ringSize_;
    ringHead_ += size;
    *end = ringHead_;
    return true;
}

bool ExtractPipeline::Claim(std::unique_lock<std::mutex>& lock, Worker& worker, Job* job) {
    for (;;) {
        if (stop_ || nextClaim_ >= entries_.size()) return false;
        const size_t i = nextClaim_;
        const ZipEntry& entry = entries_[i];
        Slot& slot = slots_[i];

        std::string error = ExtractTree::RelativePath(entry.name, &job->rel);
        if (error.empty() && entry.isFolder) {
            // Folders are made here, in archive order, so that a folder's own entry and the
            // files inside it cannot race to create it with different modes. A failure is
            // not reported: the files inside report theirs.
            worker.tree.MakeFolder(job->rel, entry.mode);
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

        job->index = i;
        job->region = nullptr;
        if (FitsInMemory(entry)) {
            if (!Reserve(RegionSize(entry), &job->region, &slot.ringEnd)) {
                spaceFreed_.wait(lock);
                continue;  // the next entry may have been claimed by another worker meanwhile
            }
            slot.usesRing = true;
        }
        ++nextClaim_;
        return true;
    }
}

void ExtractPipeline::Work() {
    Worker worker(targetFolder_);
    std::unique_lock lock(mutex_);
    Job job;
    while (Claim(lock, worker, &job)) {
        lock.unlock();
        std::string error;
        try {
            error = ExtractFile(worker, job);
        } catch (const std::bad_alloc&) {
            error = EntryError(entries_[job.index], "out of memory");
        }
        lock.lock();
        Finish(job.index, std::move(error));
    }
}

std::string ExtractPipeline::ExtractFile(Worker& worker, const Job& job) {
    const ZipEntry& entry = entries_[job.index];
    const std::string outPath = worker.tree.DisplayPath(job.rel);
    FileDescriptor out;
    std::string error;
    if (job.region == nullptr) {
        if (!worker.streamer) worker.streamer.emplace();
        error = worker.tree.CreateFile(job.rel, entry.mode, &out);
        if (error.empty()) error = worker.streamer->Extract(source_, entry, out.Get(), outPath);
    } else {
        // Inflate first, so that a corrupt entry leaves no file behind.
        const uint8_t* data = nullptr;
        error = worker.inflater.Inflate(source_, entry, job.region, &data);
        if (error.empty()) error = worker.tree.CreateFile(job.rel, entry.mode, &out);
        if (error.empty()) error = WriteAll(out.Get(), data, entry.uncompressedSize, outPath);
    }
    if (error.empty()) error = out.Close(outPath);
    return error;
}

void ExtractPipeline::Finish(size_t index, std::string error) {
    Slot& slot = slots_[index];
    // After a failure the extraction ends there: claim nothing more.
    if (!error.empty()) stop_ = true;
    slot.error = std::move(error);
    slot.done = true;
    if (awaited_ == index) entryDone_.notify_one();

    // Ring space is freed in claim order: up to the oldest entry still being worked on.
    bool freed = false;
    while (oldestUnfinished_ < nextClaim_ && slots_[oldestUnfinished_].done) {
        const Slot& oldest = slots_[oldestUnfinished_];
        if (oldest.usesRing) {
            ringTail_ = oldest.ringEnd;
            freed = true;
        }
        ++oldestUnfinished_;
    }
    if (stop_) {
        spaceFreed_.notify_all();
        return;
    }
    if (!freed || spaceWanted_ == 0) return;
    const uint64_t free = ringSize_ - (ringHead_ - ringTail_);
    if (free >= spaceWanted_ || ringHead_ == ringTail_) {
        spaceWanted_ = 0;
        spaceFreed_.notify_all();
    }
}

std::string ExtractPipeline::Wait(size_t index) {
    std::unique_lock lock(mutex_);
    awaited_ = index;
    entryDone_.wait(lock, [&] { return slots_[index].done; });
    awaited_ = SIZE_MAX;
    return slots_[index].error;
}
