#include "obs-studio/host_api.h"
#include "obs-studio/host_thread.h"

#include <sched.h>
#include <unistd.h>

#include "plugin/exports.h"

namespace mirovan_obs {
namespace {

// Posted to the host thread's queue: tasks are waiting.
constexpr UINT kRunTasks = WM_USER + 0x4D4D;

// Gives the calling thread a working directory of its own and moves it there.
bool EnterFolder(const std::filesystem::path& folder)
{
    // On Linux the threads of a process share one working directory; only after this call does
    // chdir move the calling thread alone.
    if (unshare(CLONE_FS) != 0) return false;
    return chdir(folder.c_str()) == 0;
}

}  // namespace

HostThread::~HostThread()
{
    if (thread.joinable()) thread.detach();
}

bool HostThread::Start(const std::filesystem::path& folder, std::chrono::milliseconds timeout)
{
    this->folder = folder;
    std::promise<bool> started;
    std::future<bool> loaded = started.get_future();
    std::packaged_task<void()> body(
        [this, folder, promise = std::move(started)]() mutable { Run(folder, std::move(promise)); });
    finished = body.get_future().share();
    try {
        thread = std::thread(std::move(body));
        threadId = thread.get_id();
    } catch (const std::system_error&) {
        return false;
    }
    if (loaded.wait_for(timeout) != std::future_status::ready) {
        blog(LOG_ERROR, "[mirovan-music] the plug-in did not start within %lld ms",
             static_cast<long long>(timeout.count()));
        return false;
    }
    return loaded.get();
}

void HostThread::Run(std::filesystem::path folder, std::promise<bool> started)
{
    if (!EnterFolder(folder)) {
        blog(LOG_ERROR, "[mirovan-music] can't work in the data folder %s", folder.c_str());
        started.set_value(false);
        return;
    }
    // The thread's message queue exists from here on.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    {
        std::lock_guard lock(mutex);
        queueThread = GetCurrentThreadId();
        accepting = true;
    }
    bool loaded = false;
    try {
        loaded = LoadPlugin();
    } catch (...) {
    }
    started.set_value(loaded);

    while (true) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) break;
        if (msg.hwnd == nullptr && msg.message == kRunTasks) {
            RunTasks();
        } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::lock_guard lock(mutex);
        if (stopping) break;
    }
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex);
        accepting = false;
        dropped.swap(tasks);
    }
    dropped.clear();
    {
        std::lock_guard unload(unloadMutex);
        unloading = true;
    }
    try {
        UnloadPlugin();
    } catch (...) {
    }
}

void HostThread::RunTasks()
{
    while (true) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex);
            if (stopping || tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        try {
            task();
        } catch (...) {
            // A task's fault stays in the task.
        }
    }
}

void HostThread::Post(std::function<void()> task)
{
    std::lock_guard lock(mutex);
    if (!accepting || stopping) return;
    tasks.push_back(std::move(task));
    // Only a push onto an empty queue sends a wake-up: of three tasks posted in a row, the first
    // sends the message, and RunTasks then takes all three.
    if (tasks.size() == 1) PostThreadMessageW(queueThread, kRunTasks, 0, 0);
}

bool HostThread::Stopping()
{
    std::lock_guard lock(mutex);
    return stopping;
}

void HostThread::RunBeside(const std::function<void()>& task)
{
    std::lock_guard unload(unloadMutex);
    if (unloading || !thread.joinable()) return;
    try {
        std::thread beside([&] {
            if (EnterFolder(folder)) task();
        });
        beside.join();
    } catch (const std::system_error&) {
    }
}

bool HostThread::Stop(std::chrono::milliseconds timeout)
{
    if (!thread.joinable()) return true;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex);
        stopping = true;
        dropped.swap(tasks);
        if (accepting) PostThreadMessageW(queueThread, kRunTasks, 0, 0);
    }
    dropped.clear();
    if (finished.wait_for(timeout) == std::future_status::ready) {
        thread.join();
        return true;
    }
    blog(LOG_WARNING,
         "[mirovan-music] the host thread is still busy (a form open?); it is left to end alone");
    thread.detach();
    return false;
}

}  // namespace mirovan_obs
