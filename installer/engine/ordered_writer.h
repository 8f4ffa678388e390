// Writing an inflater's output to its file in order, keeping the CRC-32 of what was written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>

// The output file: bytes appended in the order they are given, the CRC-32 and count of those
// written, and the first write error. One writer at a time; the callers keep the order.
class OrderedOutput {
  public:
    OrderedOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    // Writes n bytes at data and carries the CRC-32 over them; false when the write failed.
    bool Append(const uint8_t* data, size_t n);
    // The same for bytes whose own CRC-32 (from 0) the caller has computed, as a thread that
    // inflated them does while another one writes.
    bool Append(const uint8_t* data, size_t n, uint32_t dataCrc);

    uint32_t Crc() const { return crc_; }
    uint64_t Written() const { return written_; }
    const std::string& Error() const { return error_; }

  private:
    bool Write(const uint8_t* data, size_t n);

    const int fd_;
    const std::string path_;  // for the error text
    uint32_t crc_ = 0;
    uint64_t written_ = 0;
    std::string error_;
};

// Takes full chunks from an inflater and writes them, with their CRC-32, on a thread of its
// own while the inflater fills the next one. Two buffers take turns; each holds the history
// (the bytes before its chunk that a match may reach back to) in front of the chunk, so that
// matches can reach back across the turn. When no thread can be started, each chunk is
// written as it is handed over, on the caller's thread.
class ChunkWriter {
  public:
    // memory holds the two buffers, one half each.
    ChunkWriter(int fd, const std::string& path, std::span<uint8_t> memory, size_t history);
    ~ChunkWriter();
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // Where the first chunk begins.
    uint8_t* Start() { return buffers_[current_] + history_; }

    // Hands the current chunk (up to end) over and gives the other buffer's chunk start,
    // with the history copied in front of it. Null after a write failed.
    uint8_t* Swap(uint8_t* end);

    // Writes the last chunk (up to end) and waits for every write; the first write error, if
    // any, and in *crc the CRC-32 of what was written.
    std::string Finish(uint8_t* end, uint32_t* crc);

  private:
    void Queue(uint8_t* end);
    void Work();
    void WriteOldest(std::unique_lock<std::mutex>& lock);

    OrderedOutput output_;
    const size_t history_;
    uint8_t* buffers_[2];
    unsigned current_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_[2] = {false, false};
    size_t length_[2] = {0, 0};
    unsigned queue_[2] = {0, 0};
    unsigned queued_ = 0;
    bool failed_ = false;
    bool closing_ = false;
    std::thread thread_;
};
