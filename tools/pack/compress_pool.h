// Worker threads that run the jobs of a plan in order of their index, and hand each outcome
// over when the writer asks for it. Memory stays bounded whatever the product holds: a job is
// started only while the jobs started and not yet handed over hold less than
// MAX_BYTES_IN_FLIGHT of input and number fewer than MAX_JOBS_IN_FLIGHT.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compress_job.h"

inline constexpr uint64_t MAX_BYTES_IN_FLIGHT = 128u << 20;
inline constexpr size_t MAX_JOBS_IN_FLIGHT = 4096;

class CompressPool {
  public:
    CompressPool(const std::vector<PackEntry>& entries, const JobPlan& plan, unsigned workers);
    // Stops the workers after the jobs they are running.
    ~CompressPool();
    CompressPool(const CompressPool&) = delete;
    CompressPool& operator=(const CompressPool&) = delete;

    // Waits for job `index` and hands its outcome over. Jobs must be taken in index order.
    CompressedPiece Take(size_t index);

  private:
    void Work();
    bool MayStartNext() const;  // called with mutex_ held

    const std::vector<PackEntry>& entries_;
    const JobPlan& plan_;
    std::mutex mutex_;
    std::condition_variable startable_;  // a job may start, or the pool stops
    std::condition_variable finished_;   // a job has finished
    size_t next_ = 0;
    uint64_t bytesInFlight_ = 0;
    size_t jobsInFlight_ = 0;
    bool stopping_ = false;
    std::vector<std::unique_ptr<CompressedPiece>> done_;  // by job index, until taken
    std::vector<std::thread> threads_;
};
