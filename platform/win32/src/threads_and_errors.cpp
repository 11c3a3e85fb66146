// Per-thread last error, thread and process identifiers, Sleep.
#include <windows.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// Identifiers are handed out once and never reused, so a stale identifier
// cannot reach a newer thread. Like on Windows they are multiples of 4.
std::atomic<DWORD> nextThreadId{0x104};

}  // namespace

WIN32_SUBSET_API DWORD GetLastError()
{
    return lastError;
}

WIN32_SUBSET_API void SetLastError(DWORD error)
{
    lastError = error;
}

WIN32_SUBSET_API DWORD GetCurrentThreadId()
{
    thread_local const DWORD id = nextThreadId.fetch_add(4, std::memory_order_relaxed);
    return id;
}

WIN32_SUBSET_API DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

WIN32_SUBSET_API void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
