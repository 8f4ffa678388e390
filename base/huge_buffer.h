// Anonymous memory for large buffers that live long, in 2 MiB huge pages where the system
// offers them.
//
// Ordinary memory is faulted in 4 KiB at a time on its first touch, and on virtual machines
// each of those faults costs more than filling the page (about 15 µs against 1 µs for a
// huge page's share). A few megabytes of buffers then cost thousands of faults; in huge
// pages they cost a handful.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class HugeBuffer {
  public:
    // The length of a huge page; sizes are rounded up to it.
    static constexpr size_t PAGE = size_t{2} << 20;

    HugeBuffer() = default;
    // At least size bytes, starting on a huge-page boundary; throws std::bad_alloc when
    // the memory cannot be mapped.
    explicit HugeBuffer(size_t size);
    ~HugeBuffer();
    HugeBuffer(HugeBuffer&& other) noexcept;
    HugeBuffer& operator=(HugeBuffer&& other) noexcept;
    HugeBuffer(const HugeBuffer&) = delete;
    HugeBuffer& operator=(const HugeBuffer&) = delete;

    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    std::span<uint8_t> Span() const { return {data_, size_}; }

  private:
    void Release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The memory to work in: given, when it holds at least size bytes (memory a caller has to
// spare); else spare's, mapped to at least size bytes first and kept for the next call.
// Throws std::bad_alloc when that memory cannot be mapped.
std::span<uint8_t> WorkingMemory(std::span<uint8_t> given, size_t size, HugeBuffer* spare);
