#include "base/huge_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

HugeBuffer::HugeBuffer(size_t size) {
    if (size == 0) return;
    if (size > SIZE_MAX - 2 * PAGE) throw std::bad_alloc();
    const size_t length = (size + PAGE - 1) / PAGE * PAGE;
    // One page more than asked for, so that a page boundary lies within; what lies outside
    // the aligned stretch is given back at once.
    const size_t reserved = length + PAGE;
    void* mapped =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + PAGE - 1) / PAGE * PAGE;
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + reserved;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    data_ = reinterpret_cast<uint8_t*>(aligned);
    size_ = length;
    // Only advice: without huge pages the memory is ordinary memory.
    madvise(data_, size_, MADV_HUGEPAGE);
}

HugeBuffer::~HugeBuffer() { Release(); }

HugeBuffer::HugeBuffer(HugeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

HugeBuffer& HugeBuffer::operator=(HugeBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

std::span<uint8_t> WorkingMemory(std::span<uint8_t> given, size_t size, HugeBuffer* spare) {
    if (given.size() >= size) return given;
    if (spare->Size() < size) *spare = HugeBuffer(size);
    return spare->Span();
}

void HugeBuffer::Release() {
    if (data_ != nullptr) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}
