// The bridge's costs: a command through the managed runtime beside a bare
// cached invoke, and notifications from a component thread to the UI thread
// beside a bare cross-thread hand-off.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <filesystem>
#include <mutex>
#include <thread>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "bridge/runtime_host.h"
#include "plugin/plugin_state.h"

namespace fs = std::filesystem;

namespace {

// The runtime started once, with the bench component where the plug-in
// looks for its component (relative to the current directory).
fs::path StartedRuntime()
{
    static const fs::path assembly = [] {
        const fs::path folder = fs::temp_directory_path() / ("mirovan-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder / "plugins" / "MirovanMusic");
        fs::copy_file(BENCH_COMPONENT, folder / "plugins" / "MirovanMusic" / "MirovanMusicBLL.dll",
                      fs::copy_options::overwrite_existing);
        fs::current_path(folder);
        if (MetaHost == nullptr || FAILED(StartRuntime()) || RuntimeHost == nullptr) std::abort();
        return folder / "plugins" / "MirovanMusic" / "MirovanMusicBLL.dll";
    }();
    return assembly;
}

void SendCommandThroughRuntime(benchmark::State& state)
{
    StartedRuntime();
    const String command(TEXT("ping"));
    HRESULT status = S_OK;
    if (SendCommand(command, &status) != 4 || FAILED(status)) state.SkipWithError("the command did not run");
    for (auto _ : state) benchmark::DoNotOptimize(SendCommand(command));
}
BENCHMARK(SendCommandThroughRuntime)->Unit(benchmark::kMicrosecond);

// The embedding interface of the runtime that the hosting layer started,
// found in the process (the hosting layer makes it global).
template <typename Function>
Function* Mono(const char* name)
{
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (symbol == nullptr) std::abort();
    return reinterpret_cast<Function*>(symbol);
}

// The floor: the same static method, looked up once, invoked with a new
// managed string each time.
void SendCommandThroughRuntimeFloor(benchmark::State& state)
{
    const fs::path assembly = StartedRuntime();
    void* domain = Mono<void*()>("mono_get_root_domain")();
    Mono<void*(void*)>("mono_thread_attach")(domain);
    void* loaded = Mono<void*(void*, const char*)>("mono_domain_assembly_open")(domain, assembly.c_str());
    void* image = Mono<void*(void*)>("mono_assembly_get_image")(loaded);
    void* type = Mono<void*(void*, const char*, const char*)>("mono_class_from_name")(
        image, "MirovanMusicBLL", "MirovanMusicBLL");
    void* description = Mono<void*(const char*, int)>("mono_method_desc_new")(":Command(string)", 0);
    void* method = Mono<void*(void*, void*)>("mono_method_desc_search_in_class")(description, type);
    Mono<void(void*)>("mono_method_desc_free")(description);
    const auto newString = Mono<void*(void*, const char16_t*, std::int32_t)>("mono_string_new_utf16");
    const auto invoke = Mono<void*(void*, void*, void**, void**)>("mono_runtime_invoke");
    const auto unbox = Mono<void*(void*)>("mono_object_unbox");
    if (method == nullptr) state.SkipWithError("no Command(string)");
    // Managed work from a native thread runs in GC-unsafe mode, as the hosting
    // layer does it: under Mono's default hybrid suspend a collection started
    // from a thread marked blocking aborts.
    const auto enterUnsafe = Mono<void*(void**)>("mono_threads_enter_gc_unsafe_region");
    const auto exitUnsafe = Mono<void(void*, void**)>("mono_threads_exit_gc_unsafe_region");
    for (auto _ : state) {
        void* stackdata = nullptr;
        void* cookie = enterUnsafe(&stackdata);
        void* arguments[] = {newString(domain, u"ping", 4)};
        void* exception = nullptr;
        void* result = invoke(method, nullptr, arguments, &exception);
        benchmark::DoNotOptimize(*static_cast<std::int32_t*>(unbox(result)));
        exitUnsafe(cookie, &stackdata);
    }
}
BENCHMARK(SendCommandThroughRuntimeFloor)->Unit(benchmark::kMicrosecond);

// The host's UI thread: owns the notification window and waits for messages.
class UiThread {
public:
    UiThread()
    {
        std::promise<HWND> made;
        thread = std::thread([&] {
            RuntimeHost = nullptr;  // no "init:" from this thread
            CreateNotifyWindow();
            threadId = GetCurrentThreadId();
            made.set_value(NotifyWindow);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            DestroyNotifyWindow();
        });
        window = made.get_future().get();
    }
    ~UiThread()
    {
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        thread.join();
    }
    HWND window = nullptr;

private:
    std::thread thread;
    DWORD threadId = 0;
};

void NotificationThroughput(benchmark::State& state)
{
    UiThread ui;
    const char text[] = "正在播放: 晴天";  // UTF-8 here; any bytes do
    COPYDATASTRUCT copy = {ShowText, sizeof text, const_cast<char*>(text)};
    for (auto _ : state) SendMessageW(ui.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NotificationThroughput)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: a request handed to a waiting thread and its answer waited for,
// with a mutex and two condition variables.
void NotificationThroughputFloor(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable requested, answered;
    const COPYDATASTRUCT* pending = nullptr;
    bool done = false, stop = false;
    std::thread ui([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            requested.wait(lock, [&] { return pending != nullptr || stop; });
            if (stop) return;
            benchmark::DoNotOptimize(pending->cbData);
            pending = nullptr;
            done = true;
            answered.notify_one();
        }
    });
    COPYDATASTRUCT copy = {ShowText, 4, const_cast<char*>("abc")};
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        pending = &copy;
        done = false;
        requested.notify_one();
        answered.wait(lock, [&] { return done; });
    }
    {
        std::scoped_lock lock(mutex);
        stop = true;
    }
    requested.notify_one();
    ui.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NotificationThroughputFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
