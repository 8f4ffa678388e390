/*
 * Checks how HugeBuffer sizes, aligns, moves and refuses memory, and how WorkingMemory chooses
 * between a caller's memory and a spare HugeBuffer. Sizes are compared in multiples of
 * HugeBuffer::PAGE, and pointers are compared to tell memory that was handed on from memory that
 * was newly obtained. Each test builds its own buffers, so their order does not matter.
 */
#include "base/huge_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <utility>

namespace {

TEST(HugeBufferTest, RoundsUpToWholeAlignedHugePagesThatCanAllBeWritten) {
    struct Case {
        size_t asked;
        size_t expected;
    };
    // The cases sit on both sides of a page boundary. 13'600'000 bytes fill seven pages only if a
    // page has 1'942'858 to 2'266'666 bytes, as one of 2 MiB does, so this case also pins the page
    // size.
    for (const Case c : {Case{1, HugeBuffer::PAGE}, Case{HugeBuffer::PAGE, HugeBuffer::PAGE},
                         Case{HugeBuffer::PAGE + 1, 2 * HugeBuffer::PAGE},
                         Case{13'600'000, 7 * HugeBuffer::PAGE}}) {
        SCOPED_TRACE(c.asked);
        HugeBuffer buffer(c.asked);
        ASSERT_NE(buffer.Data(), nullptr);
        EXPECT_EQ(buffer.Size(), c.expected);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % HugeBuffer::PAGE, 0u);
        EXPECT_EQ(buffer.Span().size(), buffer.Size());
        // Fills the rounded size, not just the bytes asked for, so a mapping shorter than Size()
        // would fault here.
        std::memset(buffer.Data(), 0xa5, buffer.Size());
        EXPECT_EQ(buffer.Data()[0], 0xa5);
        EXPECT_EQ(buffer.Data()[buffer.Size() - 1], 0xa5);
    }
}

TEST(HugeBufferTest, EmptyUntilGivenASizeAndMovesItsMemoryAlong) {
    HugeBuffer none;
    EXPECT_EQ(none.Data(), nullptr);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(HugeBuffer(0).Data(), nullptr);

    HugeBuffer first(100);
    uint8_t* const memory = first.Data();
    first.Data()[99] = 7;
    HugeBuffer second(std::move(first));
    // Reading the moved-from buffer is intended: it must be empty, so that only one object owns
    // the memory.
    EXPECT_EQ(first.Data(), nullptr);
    EXPECT_EQ(first.Size(), 0u);
    EXPECT_EQ(second.Data(), memory);
    EXPECT_EQ(second.Data()[99], 7);

    // Starts with two pages so that the size of one page afterwards shows that the assignment took
    // over the size as well as the pointer.
    HugeBuffer third(HugeBuffer::PAGE * 2);
    third = std::move(second);
    EXPECT_EQ(third.Data(), memory);
    EXPECT_EQ(third.Size(), HugeBuffer::PAGE);
    EXPECT_EQ(second.Data(), nullptr);
}

TEST(HugeBufferTest, WorkingMemoryIsTheGivenMemoryWhenLargeEnoughElseTheKeptSpare) {
    uint8_t given[4096];
    HugeBuffer spare;
    // A need of exactly the given size still fits, and the spare stays empty.
    const std::span<uint8_t> same = WorkingMemory(given, sizeof given, &spare);
    EXPECT_EQ(same.data(), given);
    EXPECT_EQ(same.size(), sizeof given);
    EXPECT_EQ(spare.Data(), nullptr);

    // One byte more turns to the spare. The span covers its whole page, not just the 4097 bytes
    // asked for.
    const std::span<uint8_t> first = WorkingMemory(given, sizeof given + 1, &spare);
    ASSERT_NE(spare.Data(), nullptr);
    EXPECT_EQ(first.data(), spare.Data());
    EXPECT_EQ(first.size(), HugeBuffer::PAGE);
    EXPECT_EQ(WorkingMemory({}, 100, &spare).data(), first.data());  // kept, not mapped again

    const std::span<uint8_t> larger = WorkingMemory({}, HugeBuffer::PAGE + 1, &spare);
    EXPECT_EQ(larger.size(), 2 * HugeBuffer::PAGE);
    EXPECT_EQ(spare.Size(), 2 * HugeBuffer::PAGE);
}

TEST(HugeBufferTest, ASizeNoMemoryCanHoldIsRefusedWithBadAlloc) {
    // Rounding this up to a whole page would wrap around to a tiny size. The next one rounds
    // without overflow, so there it is obtaining the memory that has to fail.
    EXPECT_THROW(HugeBuffer(SIZE_MAX - 100), std::bad_alloc);
    EXPECT_THROW(HugeBuffer(size_t{1} << 62), std::bad_alloc);
}

}  // namespace
