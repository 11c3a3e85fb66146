// The host allocator behind MainAllocator: malloc with a count of the blocks
// and bytes it has handed out and not yet taken back, and a way for tests to
// make allocations fail.
#pragma once

#include <atomic>
#include <cstddef>

#include "host/obsapi.h"

class OBSAPI CountingAllocator : public Alloc {
public:
    CountingAllocator() = default;
    ~CountingAllocator() override;

    // Null when no memory can be had or a failure is due. A size of 0 gives a
    // block of its own all the same.
    void* _Allocate(size_t size) override;
    // Null is ignored. A block this allocator did not hand out, or one freed
    // before, ends the process with a message: that is a bug in the caller.
    void _Free(void* block) override;

    long LiveBlocks() const { return liveBlocks.load(); }
    long long LiveBytes() const { return liveBytes.load(); }
    // Allocations asked for, failed ones included.
    long long Requests() const { return requests.load(); }

    // The nth allocation from now fails (1: the next one); 0 cancels.
    void FailNthAllocation(long n) { failCountdown.store(n < 0 ? 0 : n); }
    // Every allocation fails until ResetFaults.
    void FailAllAllocations() { failAll.store(true); }
    void ResetFaults();

private:
    bool FailureDue();

    std::atomic<long> liveBlocks{0};
    std::atomic<long long> liveBytes{0};
    std::atomic<long long> requests{0};
    std::atomic<long> failCountdown{0};
    std::atomic<bool> failAll{false};
};

// The allocator MainAllocator points at from the start.
OBSAPI CountingAllocator& HostAllocator();
