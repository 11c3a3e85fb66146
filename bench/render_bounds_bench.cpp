// The render worker's cost for the inputs that used to run long, within the
// form's limits and beyond them (drawn at the limits): stacked combining
// marks under an outline, deeply nested bidirectional controls, colour
// emoji (also the first render of a thread, with and without the worker's
// start-up preparation), the largest font with the widest outline. Each row
// is one render as the worker does it (MirovanMusicImage::RenderImage);
// `peak_mb` is how far the process's peak resident memory rose during the row.
// Beside them, the stand-in host's video thread at 60 fps while a source
// shows the input anew every frame: its longest frame and its latest start.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "gfx/drawing_port.h"
#include "hostapp/message_pump.h"
#include "hostapp/video_thread.h"
#include "platform/obsapi/software_graphics.h"
#include "platform/obsapi/xconfig.h"
#include "plugin/plugin_state.h"
#include "source/mirovan_music_image.h"
#include "source/render_worker.h"
#include "source/texture_rules.h"
#include "tests/support/text.h"

namespace {

struct Case {
    const char* name;
    std::u16string text;
    int fontSize = 40;
    bool outline = false;
    float outlineSize = 2.0f;
    bool italic = false;
    bool underline = false;
};

std::u16string Repeat(const std::u16string& part, int times)
{
    std::u16string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

const std::u16string kTypical = u"正在播放: 晴天 - 林远 | 点歌 Sunny Day";

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    cases.push_back({"marks_5000_outlined", u"a" + Repeat(u"\u0301", 5000), 40, true});
    cases.push_back({"marks_50000_outlined", u"a" + Repeat(u"\u0301", 50000), 40, true});
    const std::u16string bidi = Repeat(u"\u202Bא", 2500) + Repeat(u"\u202C", 10000) +
                                Repeat(u"\u2067ب", 2500) + Repeat(u"\u2069", 2500) + u" end";
    cases.push_back({"bidi_nested", bidi});
    cases.push_back({"bidi_nested_outlined", bidi, 40, true});
    cases.push_back({"emoji_130", Repeat(u"\U0001F600\U0001F3B5", 65)});
    cases.push_back({"font_4096_outline_100", kTypical, 4096, true, 100.0f});
    cases.push_back({"outline_1000_typical", kTypical, 40, true, 1000.0f});
    cases.push_back({"outline_6553_500_chars", Repeat(u"晴天 Sunny ", 50), 40, true, 6553.0f});
    cases.push_back({"emoji_130_font_8192_italic_underlined", Repeat(u"\U0001F600\U0001F3B5", 65), 8192,
                     false, 2.0f, true, true});
    return cases;
}

MirovanMusicImage::RenderInput InputOf(const Case& c, int which)
{
    MirovanMusicImage::RenderInput input;
    // Two texts in turn, so that no render finds the last one laid out.
    const std::u16string text = which % 2 == 0 ? c.text : c.text + u".";
    input.text = reinterpret_cast<const WCHAR*>(text.c_str());
    input.font = TEXT("宋体");
    input.fontSize = c.fontSize;
    input.color = 0xFFFF9000u;
    input.textOpacity = 100;
    input.outline = c.outline;
    input.outlineSize = c.outlineSize;
    input.outlineColor = 0xFF000000u;
    input.outlineOpacity = 100;
    input.backgroundOpacity = 0;
    input.italic = c.italic;
    input.underline = c.underline;
    return input;
}

// What the source hands the worker: the stored values drawn at the form's
// limits (as CopyRenderInput does).
MirovanMusicImage::RenderInput DrawnInputOf(const Case& c, int which);

double PeakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void WorkerRender(benchmark::State& state, const Case& c)
{
    const double before = PeakResidentMb();
    int which = 0;
    int width = 0, height = 0;
    for (auto _ : state) {
        const std::unique_ptr<RenderedImage> image = MirovanMusicImage::RenderImage(DrawnInputOf(c, ++which));
        if (image != nullptr) {
            width = image->width;
            height = image->height;
        }
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
    state.counters["peak_mb"] = PeakResidentMb() - before;
}

// The first render of a thread, as the worker's first line was: with the
// thread prepared as the worker prepares it at its start, or cold. Run each
// row alone, in a process of its own (scripts/bench-render does), for the
// process's first use of the fonts.
void FirstRenderOfAThread(benchmark::State& state, bool prepared)
{
    const Case emoji{"emoji", Repeat(u"\U0001F600\U0001F3B5 ", 40)};
    for (auto _ : state) {
        double seconds = 0;
        std::thread fresh([&] {
            if (prepared) gfx::ActivePort().PrepareThread();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(MirovanMusicImage::RenderImage(DrawnInputOf(emoji, 0)));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        fresh.join();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK_CAPTURE(FirstRenderOfAThread, emoji_line_cold, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstRenderOfAThread, emoji_line_prepared, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

struct SourceDeleter {
    void operator()(ImageSource* source) const { delete source; }
};

// The stand-in host's video thread at 60 fps for two seconds, the source
// showing the input anew at every frame (a line from the UI thread): how long
// the longest frame's work took, and how late the latest frame began.
void HostFrame(benchmark::State& state, const Case& c)
{
    for (auto _ : state) {
        SoftwareGraphics graphics;
        graphics.ResizeFrame(1920, 1080);
        GraphicsSystem* previous = InstallGraphics(&graphics);
        XConfig scene;
        XElement* data = scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
        data->SetInt(TEXT("fontSize"), c.fontSize);
        data->SetInt(TEXT("outline"), c.outline ? 1 : 0);
        data->SetFloat(TEXT("outlineSize"), c.outlineSize);
        data->SetInt(TEXT("italic"), c.italic ? 1 : 0);
        data->SetInt(TEXT("underline"), c.underline ? 1 : 0);
        // Measured as the configuration would: the box is the base size.
        data->SetFloat(TEXT("baseSizeCX"), 1920.0f);
        data->SetFloat(TEXT("baseSizeCY"), 100.0f);
        std::unique_ptr<ImageSource, SourceDeleter> source(CreateSource(data));
        std::vector<RenderedSource> live(1);
        live[0].name = u"line";
        live[0].source = source.get();
        live[0].size = {1920.0f, 100.0f};
        VideoPlan plan;
        plan.fps = 60.0;
        plan.frames = 120;
        plan.keepTextures = false;  // a live run: no texture pictures
        VideoThread video(graphics, live, nullptr, plan);
        video.Start();
        int which = 0;
        const std::u16string texts[2] = {c.text, c.text + u"."};
        while (!video.Finished()) {
            {
                STATE_LOCK();
                CurrentText = reinterpret_cast<const WCHAR*>(texts[++which % 2].c_str());
                TextChanged = true;
                ++TextVersion;
            }
            PumpMessagesFor(16);
        }
        video.Join();
        state.SetIterationTime(video.LongestFrame());
        state.counters["latest_start_ms"] = video.LatestStart() * 1e3;
        state.counters["refresh_ms"] = video.LongestRefresh() * 1e3;
        state.counters["drawing_ms"] = video.LongestDrawing() * 1e3;
        source.reset();
        InstallGraphics(previous);
    }
}

MirovanMusicImage::RenderInput DrawnInputOf(const Case& c, int which)
{
    MirovanMusicImage::RenderInput input = InputOf(c, which);
    input.fontSize = texture_rules::DrawnFontSize(c.fontSize);
    input.outlineSize = texture_rules::DrawnOutlineSize(c.outlineSize);
    return input;
}

const bool registered = [] {
    static const std::vector<Case> cases = Cases();
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark((std::string("WorkerRender/") + c.name).c_str(), WorkerRender, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("HostLongestFrame/") + c.name).c_str(), HostFrame, c)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
