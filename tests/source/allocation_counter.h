// Counts the C++ allocations of the whole test program (operator new is
// replaced in allocation_counter.cpp).
#pragma once

#include <cstdint>

namespace test {

std::uint64_t AllocationCount();

}  // namespace test
