// Notifications through the stand-in host's own UI loop while two real
// sources render at 60 fps on its video thread: the component's threads send
// the line (WM_COPYDATA, code 1) to the notification window, whose thread
// waits in the host's PumpMessagesUntil; every line makes both sources render
// it anew on their next frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "hostapp/message_pump.h"
#include "hostapp/rendered_source.h"
#include "hostapp/video_thread.h"
#include "platform/obsapi/software_graphics.h"
#include "platform/obsapi/xconfig.h"
#include "plugin/plugin_state.h"
#include "source/mirovan_music_image.h"

namespace {

// The host of the run: a UI thread with the notification window in the
// host's loop, and a video thread rendering two sources at 60 fps, for as
// long as the benchmark's threads send.
class RunningHost {
public:
    RunningHost()
    {
        std::promise<HWND> made;
        ui = std::thread([&] {
            RuntimeHost = nullptr;  // no "init:" from this thread
            SoftwareGraphics graphics;
            graphics.ResizeFrame(1280, 720);
            GraphicsSystem* previous = InstallGraphics(&graphics);
            XConfig config;
            std::vector<std::unique_ptr<ImageSource>> owners;
            std::vector<RenderedSource> live;
            for (int i = 0; i < 2; ++i) {
                XElement* data = config.GetRootElement()->CreateElement(TEXT("data"));
                data->SetInt(TEXT("fontSize"), 40);
                data->SetFloat(TEXT("baseSizeCX"), 600.0f);
                data->SetFloat(TEXT("baseSizeCY"), 48.0f);
                owners.emplace_back(CreateSource(data));
                RenderedSource r;
                r.source = owners.back().get();
                r.pos = {20.0f, 100.0f * (i + 1)};
                r.size = {600.0f, 48.0f};
                live.push_back(std::move(r));
            }
            CreateNotifyWindow();
            VideoPlan plan;
            plan.fps = 60.0;
            plan.frames = 60L * 3600;  // until told to stop, at most an hour
            VideoThread video(graphics, live, nullptr, plan);
            video.Start();
            uiThread = GetCurrentThreadId();
            made.set_value(NotifyWindow);
            PumpMessagesUntil([this] { return stop.load(); });
            DestroyNotifyWindow();
            video.Stop();
            PumpMessagesUntil([&video] { return video.Finished(); });
            video.Join();
            live.clear();
            owners.clear();
            InstallGraphics(previous);
        });
        window = made.get_future().get();
    }
    ~RunningHost()
    {
        stop = true;
        WakeMessageLoop(uiThread);
        ui.join();
    }
    HWND window = nullptr;

private:
    std::thread ui;
    std::atomic<DWORD> uiThread{0};
    std::atomic<bool> stop{false};
};

std::mutex hostMutex;
std::unique_ptr<RunningHost> host;
int sendersInside = 0;

void NotificationThroughTheHostLoop(benchmark::State& state)
{
    {
        std::lock_guard lock(hostMutex);
        if (sendersInside++ == 0) host = std::make_unique<RunningHost>();
    }
    const HWND window = host->window;
    const char text[] = "【正在播放】《晴天》· 小鱼点播";
    COPYDATASTRUCT copy = {ShowText, sizeof text, const_cast<char*>(text)};
    for (auto _ : state) SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    state.SetItemsProcessed(state.iterations());
    std::lock_guard lock(hostMutex);
    if (--sendersInside == 0) host.reset();
}
BENCHMARK(NotificationThroughTheHostLoop)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(2);

}  // namespace
