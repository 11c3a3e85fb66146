/*
 * Exercises an allocator that counts its live blocks, bytes and requests and can be told to fail.
 * Most tests use a local CountingAllocator, so their counters start at zero and their faults stay
 * private. One test goes through the global MainAllocator and the Allocate and Free helpers, and
 * therefore compares against counts taken beforehand. Faults are armed before the allocation they
 * are meant to hit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/obsapi/main_allocator.h"

namespace {

// Zero-byte requests still return distinct pointers and count as blocks, but add no bytes: four
// blocks hold 10 + 1000 + 0 + 0 = 1010.
TEST(CountingAllocator, CountsLiveBlocksAndBytes)
{
    CountingAllocator allocator;
    void* a = allocator._Allocate(10);
    void* b = allocator._Allocate(1000);
    void* empty = allocator._Allocate(0);
    void* empty2 = allocator._Allocate(0);
    ASSERT_TRUE(a && b && empty && empty2);
    EXPECT_NE(empty, empty2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
    std::memset(b, 0xAB, 1000);  // the whole block is usable
    EXPECT_EQ(allocator.LiveBlocks(), 4);
    EXPECT_EQ(allocator.LiveBytes(), 1010);
    allocator._Free(b);
    // Freeing null leaves both counters alone; the drop from 4 to 3 comes from b.
    allocator._Free(nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 3);
    EXPECT_EQ(allocator.LiveBytes(), 10);
    allocator._Free(a);
    allocator._Free(empty);
    allocator._Free(empty2);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    EXPECT_EQ(allocator.LiveBytes(), 0);
    // Requests is a running total that frees do not lower.
    EXPECT_EQ(allocator.Requests(), 4);
}

TEST(CountingAllocator, FailsTheNthAllocationFromNow)
{
    CountingAllocator allocator;
    // Counting starts at this call, so the third allocation below, index 2, is the one that fails.
    allocator.FailNthAllocation(3);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(allocator._Allocate(8));
    EXPECT_NE(blocks[0], nullptr);
    EXPECT_NE(blocks[1], nullptr);
    EXPECT_EQ(blocks[2], nullptr);
    EXPECT_NE(blocks[3], nullptr);  // one failure only
    EXPECT_NE(blocks[4], nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 4);  // the failure counts no block
    // The list includes the null from the failed request, which _Free accepts.
    for (void* b : blocks) allocator._Free(b);

    allocator.FailNthAllocation(1);
    // Without this call the next allocation would fail, since 1 means the very next one.
    allocator.FailNthAllocation(0);  // cancelled
    void* kept = allocator._Allocate(8);
    EXPECT_NE(kept, nullptr);
    allocator._Free(kept);
}

TEST(CountingAllocator, FailsEverythingUntilReset)
{
    CountingAllocator allocator;
    allocator.FailAllAllocations();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(allocator._Allocate(16), nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    allocator.ResetFaults();
    void* block = allocator._Allocate(16);
    EXPECT_NE(block, nullptr);
    allocator._Free(block);
    // Refused requests are counted too: three failures and one success.
    EXPECT_EQ(allocator.Requests(), 4);
}

TEST(CountingAllocator, MainAllocatorIsTheHostAllocatorBehindTheHelpers)
{
    ASSERT_EQ(MainAllocator, &HostAllocator());
    // The host allocator is shared by the whole process and may already hold blocks, so the checks
    // are relative to this count.
    const long before = HostAllocator().LiveBlocks();
    void* block = Allocate(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HostAllocator().LiveBlocks(), before + 1);
    // The fault is used up by the next line, so it cannot leak into later allocations.
    HostAllocator().FailNthAllocation(1);
    EXPECT_EQ(Allocate(24), nullptr);
    Free(block);
    EXPECT_EQ(HostAllocator().LiveBlocks(), before);
}

TEST(CountingAllocator, CountsStayRightAcrossThreads)
{
    CountingAllocator allocator;
    // Armed before the threads start, so all 4 * 500 = 2000 requests count towards it whichever
    // thread makes them.
    allocator.FailNthAllocation(1000);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&allocator, &failures] {
            std::vector<void*> blocks;
            for (int i = 0; i < 500; ++i) {
                // Sizes run from 0 to 6, which mixes empty blocks with small ones.
                void* b = allocator._Allocate(static_cast<size_t>(i % 7));
                if (b == nullptr) {
                    ++failures;
                } else {
                    blocks.push_back(b);
                }
            }
            for (void* b : blocks) allocator._Free(b);
        });
    }
    // The counters are read after all threads have finished, so the totals are final.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 1);  // exactly the 1000th of 2000
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    EXPECT_EQ(allocator.LiveBytes(), 0);
    EXPECT_EQ(allocator.Requests(), 2000);
}

}  // namespace
