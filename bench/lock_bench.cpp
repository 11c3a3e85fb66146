// The UI thread's answer to a notification while the render worker renders a
// long line under the widest outline the form allows, again and again: the
// render holds no lock, so the answer takes as long as the notification alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "bridge/notification.h"
#include "bridge/notification_code.h"
#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"
#include "source/mirovan_music_image.h"

namespace {

struct SourceDeleter {
    void operator()(MirovanMusicImage* source) const { delete source; }
};

// 6,000 characters at 40 px under an outline of 100 px: a render of well over
// a hundred milliseconds (what shows of it, 8192 pixels wide).
std::u16string LongOutlinedLine()
{
    const std::u16string part = u"正在播放: 晴天 - 周杰伦 | 下一首: 稻香  ";
    std::u16string line;
    while (line.size() < 6000) line += part;
    line.resize(6000);
    return line;
}

void NotificationDuringLongRender(benchmark::State& state, ULONG_PTR code, const char* payload)
{
    bench::NullGraphics graphics;
    GraphicsSystem* previous = InstallGraphics(&graphics);
    XConfig scene;
    XElement* data = scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
    data->SetInt(TEXT("outline"), 1);
    data->SetFloat(TEXT("outlineSize"), 100.0f);
    const std::u16string line = LongOutlinedLine();
    std::unique_ptr<MirovanMusicImage, SourceDeleter> source(
        static_cast<MirovanMusicImage*>(CreateSource(data)));

    // The drawing thread hands the long line over again and again, and the
    // worker renders it; the wait is the render's length.
    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::atomic<double> longestRender{0};
    std::thread video([&] {
        while (!stop.load()) {
            {
                STATE_LOCK();
                CurrentText = reinterpret_cast<const WCHAR*>(line.c_str());
                TextChanged = true;
                ++TextVersion;
            }
            const auto start = std::chrono::steady_clock::now();
            source->ApplyPendingChanges();
            source->WaitForPendingRenders();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (took.count() > longestRender.load()) longestRender.store(took.count());
            renders.fetch_add(1);
        }
    });
    // Into the second render: the first may still be warming the font caches.
    while (renders.load() < 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const std::string text(payload);
    COPYDATASTRUCT copy = {code, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        HandleNotification(&copy);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        worst = std::max(worst, took.count());
        // Spread the notifications over the render, as a component's are.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const int rendersDuring = renders.load();
    stop.store(true);
    video.join();
    state.counters["worst_us"] = worst * 1e6;
    state.counters["renders"] = rendersDuring;
    state.counters["render_ms"] = longestRender.load() * 1e3;
    source.reset();
    InstallGraphics(previous);
}

BENCHMARK_CAPTURE(NotificationDuringLongRender, line, static_cast<ULONG_PTR>(ShowText), "a new line")
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(NotificationDuringLongRender, view, static_cast<ULONG_PTR>(ShowViewText), "lyrics|a lyric")
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
