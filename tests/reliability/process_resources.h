// What the process holds, read from /proc: resident memory, threads, open
// file descriptors.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace test {

struct ProcessResources {
    long long residentBytes = 0;
    long threads = 0;
    long descriptors = 0;
};

// Under AddressSanitizer freed memory waits in a quarantine of hundreds of
// megabytes, so resident memory says nothing there; its leak checker does.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryMeaningful = false;
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif

inline long EntriesIn(const char* folder)
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

inline ProcessResources CurrentResources()
{
    ProcessResources now;
    long long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    now.residentBytes = resident * sysconf(_SC_PAGESIZE);
    now.threads = EntriesIn("/proc/self/task");
    // The directory iterator holds one descriptor of its own while it counts.
    now.descriptors = EntriesIn("/proc/self/fd") - 1;
    return now;
}

}  // namespace test
