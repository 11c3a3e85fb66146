// The module's host thread: the classic host's UI thread. It starts the
// plug-in (LoadPlugin), owns the notification window and pumps its messages,
// and runs everything that talks to the managed component: the settings
// message, start and stop, the component's form. OBS's threads hand it work
// and never wait for it, except obs_module_load for LoadPlugin.
//
// The thread has its own working directory (the module's data folder), so
// that the plug-in's paths relative to the host's folder resolve there while
// OBS's own working directory stays as it is.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace mirovan_obs {

class HostThread {
public:
    HostThread() = default;
    ~HostThread();
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;

    // Starts the thread in that folder and runs LoadPlugin on it; returns
    // LoadPlugin's result, false when the thread could not start or the
    // start-up took longer than `timeout`.
    bool Start(const std::filesystem::path& folder, std::chrono::milliseconds timeout);

    // Runs the task on the host thread, after the ones posted before it.
    // Tasks posted after Stop are dropped. Never blocks on the host thread.
    void Post(std::function<void()> task);

    // Drops the tasks still waiting, runs UnloadPlugin on the host thread and
    // joins it; true when it ended. A thread still busy after `timeout` (a
    // form the user keeps open) is left to finish on its own and then does
    // nothing more: this object must then stay alive.
    bool Stop(std::chrono::milliseconds timeout);

    // Runs `task` at once on a short-lived thread of its own that works in
    // the host thread's folder, and waits for it; for what must reach the
    // component while the host thread is busy (a form open as OBS quits).
    // Does nothing once the host thread has begun UnloadPlugin. The task
    // must not wait for the host thread.
    void RunBeside(const std::function<void()>& task);

    bool OnHostThread() const { return std::this_thread::get_id() == threadId; }
    // Stop has begun: a task that outlasted it (a form closed after OBS shut
    // down) must not touch OBS any more.
    bool Stopping();

private:
    void Run(std::filesystem::path folder, std::promise<bool> started);
    void RunTasks();

    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool accepting = false;
    bool stopping = false;
    unsigned long queueThread = 0;  // the Win32 layer's id of the thread, for its queue
    std::thread thread;
    std::thread::id threadId;
    std::shared_future<void> finished;
    std::filesystem::path folder;
    // Held by RunBeside's task and by the host thread as it begins UnloadPlugin.
    std::mutex unloadMutex;
    bool unloading = false;
};

}  // namespace mirovan_obs
