/*
 * Worker threads claim entries in archive order, reserve a region of the ring for each one to be
 * inflated in memory, and unpack it without holding the lock. The caller collects results with
 * Take and gives the space back with Release. One mutex guards the slots, the claim counter and
 * the ring positions. Regions are reserved in archive order and Release moves the tail to the end
 * of its entry's region, so releases must follow the same order.
 */
#include "installer/inflate_pipeline.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "installer/entry_data.h"
#include "installer/fs_error.h"

// The entries are held by reference and must outlive the pipeline. PlanRingSize reads options_ and
// entries_, so both must stay declared before ringSize_.
InflatePipeline::InflatePipeline(std::string archivePath, const std::vector<ZipEntry>& entries,
                                 InflatePipelineOptions options)
    : archivePath_(std::move(archivePath)),
      entries_(entries),
      options_(options),
      ringSize_(PlanRingSize()),
      slots_(entries.size()) {}

// Setting stop_ under the lock keeps a worker from missing it between its check and its wait. A
// worker that is busy inflating finishes that entry before it sees the flag.
InflatePipeline::~InflatePipeline() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    spaceFreed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::string InflatePipeline::Start() {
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
    // Threads start last because they read source_ and ring_ without the lock.
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
    return "";
}

InflatePipeline::RingMemory::~RingMemory() {
    if (base != nullptr) munmap(base, length);
}

uint64_t InflatePipeline::PlanRingSize() const {
    uint64_t size = options_.minRingBytes;
    for (const ZipEntry& entry : entries_) {
        if (entry.isFolder || !EntryUnusableReason(entry).empty()) continue;
        const uint64_t need = RegionSize(entry);
        // With a budget of 52 MiB, an entry needing a 30 MiB region and 10 MiB mapped raises the
        // ring to 30 MiB; one needing 45 and 10 leaves it unchanged and will be streamed.
        if (need + MappedSize(entry) <= options_.memoryBudget) size = std::max(size, need);
    }
    return std::min(size, options_.memoryBudget);
}

// Counts the whole ring, not just the entry's own region: with a 40 MiB ring and a 52 MiB budget,
// an entry with 13 MiB mapped is streamed even if its region is small.
bool InflatePipeline::FitsInMemory(const ZipEntry& entry) const {
    return RegionSize(entry) <= ringSize_ && ringSize_ + MappedSize(entry) <= options_.memoryBudget;
}

bool InflatePipeline::Reserve(uint64_t size, uint8_t** region, uint64_t* end) {
    const uint64_t ringSize = ringSize_;
    // Rounds up to a multiple of the ring size: for a ring of 100, position 130 becomes 200, which
    // is offset 0.
    if (ringHead_ == ringTail_) {
        // Empty: start over at the ring's beginning, so that any size up to the whole fits.
        ringHead_ = ringTail_ = (ringHead_ + ringSize - 1) / ringSize * ringSize;
    }
    const uint64_t offset = ringHead_ % ringSize;
    // A region never wraps: skip the ring's tail end when it is too short.
    const uint64_t pad = offset + size > ringSize ? ringSize - offset : 0;
    // Ring 100, tail 30, head 80, size 30: pad is 20 and 80 + 20 + 30 - 30 = 100, so it just fits.
    // The region starts at offset 0 and ends at position 130; releasing it frees the pad too.
    if (ringHead_ + pad + size - ringTail_ > ringSize) return false;
    ringHead_ += pad;
    *region = ring_.base + ringHead_ % ringSize;
    ringHead_ += size;
    *end = ringHead_;
    return true;
}

bool InflatePipeline::Claim(std::unique_lock<std::mutex>& lock, size_t* index, uint8_t** region) {
    for (;;) {
        if (stop_ || nextClaim_ >= entries_.size()) return false;
        const size_t i = nextClaim_;
        const ZipEntry& entry = entries_[i];
        Slot& slot = slots_[i];

        InflatedEntry::Kind kind = InflatedEntry::Kind::Data;
        std::string error;
        if (entry.isFolder) {
            kind = InflatedEntry::Kind::Folder;
        } else if (error = EntryUnusableReason(entry); !error.empty()) {
            kind = InflatedEntry::Kind::Error;
        } else if (!FitsInMemory(entry)) {
            kind = InflatedEntry::Kind::Stream;
        }
        if (kind != InflatedEntry::Kind::Data) {
            // Nothing to inflate: settle the slot here and look at the next entry.
            slot.result.kind = kind;
            slot.result.error = std::move(error);
            ++nextClaim_;
            Settle(i);
            continue;
        }

        // On failure nextClaim_ stays put, so the entry remains claimable. FitsInMemory has
        // ensured that it fits once the ring is empty.
        if (!Reserve(RegionSize(entry), region, &slot.ringEnd)) {
            const uint64_t size = RegionSize(entry);
            const uint64_t offset = ringHead_ % ringSize_;
            spaceWanted_ = size + (offset + size > ringSize_ ? ringSize_ - offset : 0);
            spaceFreed_.wait(lock);
            continue;  // the next entry may have been claimed by another worker meanwhile
        }
        *index = i;
        ++nextClaim_;
        return true;
    }
}

void InflatePipeline::Work() {
    EntryInflater inflater;
    std::unique_lock lock(mutex_);
    size_t index = 0;
    uint8_t* region = nullptr;
    while (Claim(lock, &index, &region)) {
        lock.unlock();
        const ZipEntry& entry = entries_[index];
        const uint8_t* data = nullptr;
        std::string error;
        // An exception leaving a thread function would end the process, so running out of memory
        // becomes this entry's error. Its ring space stays reserved until Release.
        try {
            error = inflater.Inflate(source_, entry, region, &data);
        } catch (const std::bad_alloc&) {
            error = EntryError(entry, "out of memory");
        }
        lock.lock();
        Slot& slot = slots_[index];
        if (error.empty()) {
            slot.result.kind = InflatedEntry::Kind::Data;
            slot.result.data = data;
            slot.result.size = entry.uncompressedSize;
        } else {
            slot.result.kind = InflatedEntry::Kind::Error;
            slot.result.error = std::move(error);
        }
        Settle(index);
    }
}

void InflatePipeline::Settle(size_t index) {
    slots_[index].state = State::Done;
    if (awaited_ == index) slotDone_.notify_one();
}

InflatedEntry InflatePipeline::Take(size_t index) {
    std::unique_lock lock(mutex_);
    awaited_ = index;
    // Returns at once when the entry was settled before the call.
    slotDone_.wait(lock, [&] { return slots_[index].state == State::Done; });
    awaited_ = SIZE_MAX;
    return std::move(slots_[index].result);
}

void InflatePipeline::Release(size_t index) {
    {
        std::lock_guard lock(mutex_);
        // Folders, streamed entries and unusable ones hold no ring space.
        if (slots_[index].ringEnd == 0) return;
        ringTail_ = slots_[index].ringEnd;
        const uint64_t free = ringSize_ - (ringHead_ - ringTail_);
        // An empty ring wakes the workers even if free is below spaceWanted_. With ring 100, head
        // at offset 80 and size 90, the wanted 110 can never be free, but Reserve restarts an
        // empty ring at offset 0, where 90 fits.
        if (spaceWanted_ == 0 || (free < spaceWanted_ && ringHead_ != ringTail_)) return;
        spaceWanted_ = 0;
    }
    spaceFreed_.notify_all();
}
