/*
 * Writes a stream of chunks to a descriptor in order and keeps a running CRC-32 of it, while the
 * caller fills the next chunk. Two buffers alternate: Swap queues the filled one and returns the
 * other, and a thread writes the queue. Finish queues the last chunk, waits for both buffers and
 * returns the CRC and the first error. The mutex guards the queue and the pending flags, but is
 * released during a write.
 */
#include "installer/engine/ordered_writer.h"

#include <zlib.h>

#include <cstring>
#include <system_error>

#include "base/file_io.h"
#include "installer/engine/crc32.h"

bool OrderedOutput::Append(const uint8_t* data, size_t n) {
    if (!Write(data, n)) return false;
    crc_ = Crc32(crc_, data, n);
    return true;
}

bool OrderedOutput::Append(const uint8_t* data, size_t n, uint32_t dataCrc) {
    if (!Write(data, n)) return false;
    // Combines the two checksums by length, so the data is not read again.
    crc_ = static_cast<uint32_t>(crc32_combine(crc_, dataCrc, static_cast<z_off_t>(n)));
    return true;
}

bool OrderedOutput::Write(const uint8_t* data, size_t n) {
    std::string err = WriteAll(fd_, data, n, path_);
    if (!err.empty()) {
        if (error_.empty()) error_ = std::move(err);
        return false;
    }
    written_ += n;
    return true;
}

ChunkWriter::ChunkWriter(int fd, const std::string& path, std::span<uint8_t> memory, size_t history)
    : output_(fd, path),
      history_(history),
      buffers_{memory.data(), memory.data() + memory.size() / 2} {
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to spare: Swap and Finish write the chunks themselves.
    }
}

ChunkWriter::~ChunkWriter() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

uint8_t* ChunkWriter::Swap(uint8_t* end) {
    const unsigned other = 1 - current_;
    std::unique_lock lock(mutex_);
    // A pending buffer is still being written, so it must not be filled yet. A failed write shows
    // up here, at a later Swap, or in Finish.
    changed_.wait(lock, [&] { return !pending_[other] || failed_; });
    if (failed_) return nullptr;
    // Each buffer starts with the last history_ bytes before its chunk, so the caller can still
    // look back across the swap.
    std::memcpy(buffers_[other], end - history_, history_);
    Queue(end);
    if (!thread_.joinable()) WriteOldest(lock);
    lock.unlock();
    changed_.notify_all();
    current_ = other;
    return buffers_[other] + history_;
}

std::string ChunkWriter::Finish(uint8_t* end, uint32_t* crc) {
    std::unique_lock lock(mutex_);
    Queue(end);
    if (!thread_.joinable()) {
        while (queued_ > 0) WriteOldest(lock);
    }
    changed_.notify_all();
    // Also after a failure, so that no write is still going on when the output is read.
    changed_.wait(lock, [&] { return !pending_[0] && !pending_[1]; });
    *crc = output_.Crc();
    return output_.Error();
}

// Queues the current chunk, up to end. Called locked.
void ChunkWriter::Queue(uint8_t* end) {
    pending_[current_] = true;
    // The history in front was written with earlier chunks: with history_ 100 and end 350 bytes
    // into the buffer, 250 are written.
    length_[current_] = static_cast<size_t>(end - (buffers_[current_] + history_));
    queue_[queued_++] = current_;
}

void ChunkWriter::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return queued_ > 0 || closing_; });
        // Closing ends the thread only once the queue is empty.
        if (queued_ == 0) return;
        WriteOldest(lock);
    }
}

// Takes the oldest queued chunk and writes it, unlocked while writing. Called locked.
void ChunkWriter::WriteOldest(std::unique_lock<std::mutex>& lock) {
    const unsigned b = queue_[0];
    queue_[0] = queue_[1];
    --queued_;
    const size_t n = length_[b];
    lock.unlock();
    const bool written = output_.Append(buffers_[b] + history_, n);
    lock.lock();
    if (!written) failed_ = true;
    // Cleared only after the write, since queued_ drops before it starts.
    pending_[b] = false;
    changed_.notify_all();
}
