/*
 * Wraps malloc and puts a header before each block that records its size, so that freeing can
 * lower the byte count without being told the size. The header's tag must read as live when a
 * block comes back, or the process aborts. MainAllocator points at the one static instance.
 */
#include "platform/obsapi/main_allocator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Before each block: its size and a tag that marks it live. The header keeps
// the block aligned as malloc's are.
constexpr std::uint64_t LiveTag = 0x4F425341'4C4F4321;  // "OBSALOC!"
constexpr std::uint64_t FreedTag = 0x4F425341'46524545;
struct alignas(std::max_align_t) BlockHeader {
    std::uint64_t tag;
    size_t size;
};

CountingAllocator hostAllocator;

}  // namespace

Alloc* MainAllocator = &hostAllocator;

Alloc::~Alloc() = default;

CountingAllocator& HostAllocator()
{
    return hostAllocator;
}

CountingAllocator::~CountingAllocator() = default;

bool CountingAllocator::FailureDue()
{
    if (failAll.load()) return true;
    long pending = failCountdown.load();
    while (pending > 0) {
        // A failed exchange reloads `pending` and the loop tries again. The thread that takes the
        // count from 1 to 0 gets the failure: set to 3, the calls see 3, 2 and 1, and the third
        // returns true.
        if (failCountdown.compare_exchange_weak(pending, pending - 1)) return pending == 1;
    }
    return false;
}

void* CountingAllocator::_Allocate(size_t size)
{
    ++requests;
    // Without the size check, header plus size could wrap round to a small number that malloc
    // would grant.
    if (FailureDue() || size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) return nullptr;
    header->tag = LiveTag;
    header->size = size;
    ++liveBlocks;
    liveBytes += static_cast<long long>(size);
    return header + 1;
}

void CountingAllocator::_Free(void* block)
{
    if (block == nullptr) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->tag != LiveTag) {
        std::fputs(header->tag == FreedTag ? "MainAllocator: a block was freed twice\n"
                                           : "MainAllocator: freeing a block it did not allocate\n",
                   stderr);
        std::abort();
    }
    header->tag = FreedTag;
    --liveBlocks;
    liveBytes -= static_cast<long long>(header->size);
    std::free(header);
}

void CountingAllocator::ResetFaults()
{
    failAll.store(false);
    failCountdown.store(0);
}
