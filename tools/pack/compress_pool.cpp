/*
 * Runs compression jobs on worker threads and passes the results on in index order. Workers claim
 * jobs by raising next_ under mutex_, and each result waits in done_ until Take moves it out. A
 * job counts against the limits from its start until it is taken, not just until it is compressed,
 * so a slow writer holds the workers back.
 */
#include "compress_pool.h"

#include <utility>

#include "piece_compressor.h"

namespace {

// What a job counts against the bound: its bytes, and something for the piece's own upkeep
// so that many empty files do not count as nothing.
uint64_t Weight(const CompressJob& job) { return job.length + 256; }

}  // namespace

// The pool keeps references, so entries and plan must outlive it.
CompressPool::CompressPool(const std::vector<PackEntry>& entries, const JobPlan& plan,
                           unsigned workers)
    : entries_(entries), plan_(plan), done_(plan.jobs.size()) {
    if (workers == 0) workers = 1;
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

CompressPool::~CompressPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so that a worker about to sleep cannot miss it.
        stopping_ = true;
    }
    startable_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool CompressPool::MayStartNext() const {
    if (next_ >= plan_.jobs.size()) return false;
    if (jobsInFlight_ == 0) return true;  // one job always fits, however big
    return jobsInFlight_ < MAX_JOBS_IN_FLIGHT &&
           bytesInFlight_ + Weight(plan_.jobs[next_]) <= MAX_BYTES_IN_FLIGHT;
}

void CompressPool::Work() {
    PieceCompressor compressor;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        startable_.wait(
            lock, [this] { return stopping_ || next_ >= plan_.jobs.size() || MayStartNext(); });
        if (stopping_ || next_ >= plan_.jobs.size()) return;
        const size_t index = next_++;
        const CompressJob& job = plan_.jobs[index];
        bytesInFlight_ += Weight(job);
        ++jobsInFlight_;
        // Compression runs unlocked; otherwise the workers would run one at a time.
        lock.unlock();
        auto piece = std::make_unique<CompressedPiece>(compressor.Run(entries_[job.entry], job));
        lock.lock();
        done_[index] = std::move(piece);
        finished_.notify_all();
    }
}

// Waiting for a later job while earlier results lie untaken could block for ever: they may fill
// the limits, and then no worker can start the job waited for.
CompressedPiece CompressPool::Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return done_[index] != nullptr; });
    CompressedPiece piece = std::move(*done_[index]);
    done_[index].reset();
    bytesInFlight_ -= Weight(plan_.jobs[index]);
    --jobsInFlight_;
    lock.unlock();
    startable_.notify_all();
    return piece;
}
