// What the process holds, read from /proc: resident memory, threads, open
// file descriptors.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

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

// The names of the threads that carry a name of their own: the runtime's
// (Finalizer, SGen worker) and the component's. The short-lived helpers that
// a library starts now and then (Pango starts some to load fontconfig's
// configuration and match fonts) keep the program's name and end on their own
// time, so a plain count of threads races with them; these names don't.
inline std::multiset<std::string> NamedThreads()
{
    std::string program;
    std::getline(std::ifstream("/proc/self/comm"), program);
    std::multiset<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        // A thread that ended meanwhile has no name to read.
        if (!std::getline(std::ifstream(task.path() / "comm"), name) || name == program) continue;
        names.insert(name);
    }
    return names;
}

// What the process holds once no more threads and descriptors than `limit`
// remain, or after `deadline` (what it holds then): the helpers' threads and
// the files they read go on their own, so the end of a soak waits for them.
inline ProcessResources SettledResources(const ProcessResources& limit,
                                         std::chrono::seconds deadline = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const ProcessResources now = CurrentResources();
        if ((now.threads <= limit.threads && now.descriptors <= limit.descriptors) ||
            std::chrono::steady_clock::now() >= end)
            return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace test
