// Last error and thread identifiers are per thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <unistd.h>

#include <thread>

namespace {

// Threads are joined before their results are compared, so plain locals can carry the values out.
TEST(LastError, BelongsToTheThread)
{
    SetLastError(1234);
    DWORD seenByOther = 0;
    std::thread other([&] {
        seenByOther = GetLastError();
        // Overwrites only this thread's value; the outer 1234 must survive it.
        SetLastError(99);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(ThreadId, NonZeroStableAndDistinct)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD first = 0;
    DWORD second = 0;
    std::thread([&] { first = GetCurrentThreadId(); }).join();
    // Starts after the first thread has been joined, so a recycled identifier would show up as
    // second equal to first.
    std::thread([&] { second = GetCurrentThreadId(); }).join();
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, mine);
    EXPECT_NE(second, first);  // not reused after the thread ended
}

TEST(ProcessId, IsTheProcess)
{
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

}  // namespace
