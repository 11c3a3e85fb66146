// mirovan-obs-bench: the song-request source beside OBS's FreeType text source
// (text_ft2_source_v2) in one headless libobs process.
//
// A row changes a source's text, then times the graphics thread's next four
// frames: each from libobs's tick callback (which runs before the sources
// tick) to the render of a probe source drawn after the one measured, so that
// a span holds the source's tick and its drawing. The cost of a change is
// what those four spans take beyond four frames without a change (the
// floor): the FreeType source renders its text there; ours hands the line to
// its render worker in one tick and uploads the finished image in a later
// one. The FreeType source gets its text through obs_source_update; ours the
// way the component sends it, a WM_COPYDATA notification to the plug-in's
// window. Medians (and the 90th percentile) of many changes. Beside them, our
// render as the worker does it, timed in this process on a thread of its own.
//
// The last row puts six of our sources in one scene and changes their line
// before every frame: the graphics thread's tick, and the frames libobs
// reports as lagged meanwhile.
//
//   mirovan-obs-bench PLUGIN_FOLDER [SAMPLES]
#include <obs.hpp>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "obs-studio/bench/worker_render_timing.h"
#include "obs-studio/headless/obs_session.h"
#include "obs-studio/headless/xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kFont = "Noto Sans CJK SC";
constexpr int kFontSize = 40;
constexpr const WCHAR kNotifyWindowClass[] = u"MirovanMusic Message-Only-Window";

// The graphics thread's ticks: when each began and when its render began.
class TickClock {
public:
    TickClock()
    {
        obs_add_tick_callback(OnTick, this);
        current = this;
    }
    ~TickClock()
    {
        obs_remove_tick_callback(OnTick, this);
        current = nullptr;
    }
    // The probe source's drawing ends a frame's span.
    static void Probed()
    {
        if (TickClock* clock = current.load()) OnRender(clock, 0, 0);
    }

    // Waits for the render of the next tick; returns its count.
    std::uint64_t NextRender()
    {
        std::unique_lock lock(mutex);
        const std::uint64_t seen = renders;
        changed.wait_for(lock, 5s, [&] { return renders > seen; });
        return renders;
    }
    // Waits for render number `render` + 1 and returns the span of its tick
    // in microseconds.
    double SpanAfter(std::uint64_t render)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 5s, [&] { return renders > render; });
        return render < spans.size() ? spans[render] : 0.0;
    }

private:
    static void OnTick(void* param, float)
    {
        auto* self = static_cast<TickClock*>(param);
        std::lock_guard lock(self->mutex);
        self->lastTick = Clock::now();
    }
    static void OnRender(void* param, uint32_t, uint32_t)
    {
        auto* self = static_cast<TickClock*>(param);
        std::lock_guard lock(self->mutex);
        // Several views may render per tick: the first counts.
        if (self->lastRender >= self->lastTick) return;
        self->lastRender = Clock::now();
        self->spans.push_back(
            std::chrono::duration<double, std::micro>(self->lastRender - self->lastTick).count());
        ++self->renders;
        self->changed.notify_all();
    }

    static inline std::atomic<TickClock*> current{nullptr};
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point lastTick;
    Clock::time_point lastRender;
    std::uint64_t renders = 0;
    std::vector<double> spans;  // of render number i + 1
};

// A source that draws nothing and notes when the graphics thread drew it:
// placed last in a scene, after the sources measured.
constexpr const char* kProbeId = "mirovan_bench_probe";

void RegisterProbe()
{
    obs_source_info info = {};
    info.id = kProbeId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
    info.get_name = [](void*) { return "probe"; };
    info.create = [](obs_data_t*, obs_source_t* source) -> void* { return source; };
    info.destroy = [](void*) {};
    info.get_width = [](void*) -> std::uint32_t { return 1; };
    info.get_height = [](void*) -> std::uint32_t { return 1; };
    info.video_render = [](void*, gs_effect_t*) { TickClock::Probed(); };
    obs_register_source(&info);
}

struct Stats {
    double median = 0;
    double p90 = 0;
};

Stats Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return {};
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10]};
}

// The texts of a row, one per change.
enum class Row { Latin, Cjk, NewIdeographs, Outlined };

std::string TextFor(Row row, int i)
{
    char number[16];
    std::snprintf(number, sizeof number, "%03d", i % 1000);
    switch (row) {
        case Row::Latin:
            return std::string("Now playing: Night Flight - requested by AJ ") + number;
        case Row::NewIdeographs: {
            // Four ideographs no earlier change used, from the CJK block.
            std::string text = "【正在播放】《";
            for (int k = 0; k < 4; ++k) {
                const char32_t c = 0x5000 + static_cast<char32_t>(i * 4 + k);
                text += static_cast<char>(0xE0 | (c >> 12));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
            return text + "》 · 阿杰点播 " + number;
        }
        case Row::Cjk:
        case Row::Outlined:
            return std::string("【正在播放】《夜航》 · 阿杰点播 ") + number;
    }
    return {};
}

// Our line, sent as the component sends it: UTF-8 (the ANSI code page).
void SendLine(HWND window, const std::string& text)
{
    COPYDATASTRUCT data{};
    data.dwData = 1;  // ShowText
    data.cbData = static_cast<DWORD>(text.size() + 1);
    data.lpData = const_cast<char*>(text.c_str());
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// Our render of the row's texts as the render worker does it.
Stats WorkerRender(Row row, int samples)
{
    std::vector<std::string> texts;
    for (int i = 0; i < samples + 20; ++i) texts.push_back(TextFor(row, 2000 + i));
    const bench_obs::RenderTimes times =
        bench_obs::TimeWorkerRenders(texts, row == Row::Outlined, kFont, kFontSize, 20);
    return {times.median, times.p90};
}

class Bench {
public:
    Bench(const fs::path& plugin, int samples) : samples(samples)
    {
        session = std::make_unique<obs_headless::ObsSession>(1920, 1080, 60);
        if (!session->Started()) return;
        std::string error;
        ready = session->LoadModule("/usr/lib/x86_64-linux-gnu/obs-plugins/text-freetype2.so",
                                    "/usr/share/obs/obs-plugins/text-freetype2", &error) &&
                session->LoadModule((plugin / "bin" / "64bit" / "mirovan-music.so").string(),
                                    (plugin / "data").string(), &error);
        if (!ready) std::fprintf(stderr, "mirovan-obs-bench: %s\n", error.c_str());
        RegisterProbe();
        window = FindWindowW(kNotifyWindowClass, nullptr);
        if (window == nullptr) {
            std::fprintf(stderr, "mirovan-obs-bench: the plug-in's notification window is missing\n");
            ready = false;
        }
    }
    ~Bench()
    {
        obs_set_output_source(0, nullptr);
        probe = nullptr;
        clock.reset();
        session.reset();
    }

    bool Ready() const { return ready; }

    // One source alone in the output (and the probe); `change` gives it
    // text number i. The cost of a change: its four frames beyond four idle
    // ones.
    template <typename Change>
    Stats Measure(obs_source_t* source, Change change, Stats* floor)
    {
        constexpr int kFrames = 4;
        OBSSceneAutoRelease scene(obs_scene_create_private("bench"));
        obs_scene_add(scene, source);
        AddProbe(scene);
        obs_set_output_source(0, obs_scene_get_source(scene));
        if (!clock) clock = std::make_unique<TickClock>();
        // Warm up: the first renders make fonts and textures.
        for (int i = 0; i < 20; ++i) {
            change(100000 + i);
            for (int f = 0; f < kFrames; ++f) clock->NextRender();
        }
        std::vector<double> idle;
        for (int i = 0; i < samples; ++i) {
            const std::uint64_t render = clock->NextRender();
            idle.push_back(clock->SpanAfter(render));
        }
        const double idleMedian = Summarise(idle).median;
        std::vector<double> changed;
        std::vector<std::vector<double>> byFrame(kFrames);
        for (int i = 0; i < samples; ++i) {
            const std::uint64_t render = clock->NextRender();
            change(i);
            double spent = 0;
            for (int f = 0; f < kFrames; ++f) {
                const double span = clock->SpanAfter(render + static_cast<std::uint64_t>(f));
                byFrame[static_cast<std::size_t>(f)].push_back(span - idleMedian);
                spent += span;
            }
            changed.push_back(spent - kFrames * idleMedian);
            clock->NextRender();
        }
        obs_set_output_source(0, nullptr);
        if (floor != nullptr) *floor = Summarise(idle);
        lastPhases.clear();
        for (const std::vector<double>& frame : byFrame) lastPhases.push_back(Summarise(frame).median);
        return Summarise(changed);
    }

    // Of the last row measured: each of the four frames' median beyond the
    // floor (where the change's cost fell).
    std::vector<double> lastPhases;

    void AddProbe(obs_scene_t* scene)
    {
        probe = OBSSourceAutoRelease(obs_source_create_private(kProbeId, "probe", nullptr));
        obs_scene_add(scene, probe);
    }

    OBSSourceAutoRelease FreeType(bool outline)
    {
        const OBSDataAutoRelease settings(obs_data_create());
        const OBSDataAutoRelease font(obs_data_create());
        obs_data_set_string(font, "face", kFont);
        obs_data_set_int(font, "size", kFontSize);
        obs_data_set_obj(settings, "font", font);
        obs_data_set_string(settings, "text", "start");
        obs_data_set_bool(settings, "outline", outline);
        return OBSSourceAutoRelease(obs_source_create_private("text_ft2_source_v2", "ft2", settings));
    }

    OBSSourceAutoRelease Ours(bool outline, const char* name = "ours")
    {
        const OBSDataAutoRelease settings(obs_data_create());
        obs_data_set_string(settings, "font", kFont);
        obs_data_set_int(settings, "fontSize", kFontSize);
        obs_data_set_bool(settings, "outline", outline);
        obs_data_set_int(settings, "outlineSize", 2);
        obs_data_set_double(settings, "baseSizeCX", 1200.0);
        obs_data_set_double(settings, "baseSizeCY", 60.0);
        return OBSSourceAutoRelease(obs_source_create_private("mirovan_music_source", name, settings));
    }

    void SendOurLine(const std::string& text) { SendLine(window, text); }

    struct FrameTimes {
        double median = 0;
        double p90 = 0;
        std::uint32_t lagged = 0;
        std::uint32_t frames = 0;
    };

    // Six sources in one scene; `change(i)` before every frame gives them a
    // new text (or nothing).
    template <typename Make, typename Change>
    FrameTimes SixSources(Make make, Change change)
    {
        OBSSceneAutoRelease scene(obs_scene_create_private("six"));
        std::vector<OBSSourceAutoRelease> sources;
        for (int i = 0; i < 6; ++i) {
            sources.push_back(make(i));
            obs_sceneitem_t* item = obs_scene_add(scene, sources.back());
            const vec2 position{{{20.0f, 20.0f + 170.0f * static_cast<float>(i)}}};
            obs_sceneitem_set_pos(item, &position);
        }
        AddProbe(scene);
        obs_set_output_source(0, obs_scene_get_source(scene));
        if (!clock) clock = std::make_unique<TickClock>();
        for (int i = 0; i < 20; ++i) {
            change(sources, 500 + i);
            clock->NextRender();
        }
        const std::uint32_t laggedBefore = obs_get_lagged_frames();
        const std::uint32_t totalBefore = obs_get_total_frames();
        std::vector<double> ticks;
        for (int i = 0; i < samples * 2; ++i) {
            const std::uint64_t render = clock->NextRender();
            change(sources, i);
            ticks.push_back(clock->SpanAfter(render));
        }
        FrameTimes times;
        times.lagged = obs_get_lagged_frames() - laggedBefore;
        times.frames = obs_get_total_frames() - totalBefore;
        const Stats s = Summarise(ticks);
        times.median = s.median;
        times.p90 = s.p90;
        obs_set_output_source(0, nullptr);
        return times;
    }

private:
    int samples;
    bool ready = false;
    HWND window = nullptr;
    std::unique_ptr<obs_headless::ObsSession> session;
    std::unique_ptr<TickClock> clock;
    OBSSourceAutoRelease probe;
};

const char* RowName(Row row)
{
    switch (row) {
        case Row::Latin:
            return "plain Latin";
        case Row::Cjk:
            return "plain CJK, a new text each update";
        case Row::NewIdeographs:
            return "four new ideographs each update";
        case Row::Outlined:
            return "outlined (ours: 2 px, black)";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mirovan-obs-bench PLUGIN_FOLDER [SAMPLES]\n");
        return 2;
    }
    const int samples = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    obs_headless::XvfbDisplay display;
    if (!display.Running()) return 1;
    int status = 0;
    {
        Bench bench(argv[1], samples);
        if (!bench.Ready()) return 1;
        std::printf("machine: %u CPUs; %d changes a row\n\n", std::thread::hardware_concurrency(), samples);

        std::printf(
            "| row | FreeType source, graphics thread (median / p90, µs) | ours, graphics thread (median / "
            "p90, "
            "µs) | ours ÷ FreeType (goal ≤ 0.5) | ours, the worker's render (median / p90, µs) | worker ÷ "
            "FreeType (goal ≤ 1.0, outlined ≤ 1.5) |\n");
        std::printf("|---|---|---|---|---|---|\n");
        Stats ftFloor, ourFloor;
        std::vector<std::string> phases;
        for (Row row : {Row::Latin, Row::Cjk, Row::NewIdeographs, Row::Outlined}) {
            const bool outline = row == Row::Outlined;
            OBSSourceAutoRelease ft = bench.FreeType(outline);
            const Stats theirs = bench.Measure(
                ft,
                [&](int i) {
                    const OBSDataAutoRelease change(obs_data_create());
                    obs_data_set_string(change, "text", TextFor(row, i).c_str());
                    obs_source_update(ft, change);
                },
                &ftFloor);
            OBSSourceAutoRelease ours = bench.Ours(outline);
            const Stats mine = bench.Measure(
                ours, [&](int i) { bench.SendOurLine(TextFor(row, i)); }, &ourFloor);
            char phase[160];
            std::snprintf(phase, sizeof phase, "| %s | %.0f | %.0f | %.0f | %.0f |", RowName(row),
                          bench.lastPhases[0], bench.lastPhases[1], bench.lastPhases[2], bench.lastPhases[3]);
            phases.emplace_back(phase);
            const Stats rendered = WorkerRender(row, samples);
            std::printf("| %s | %.0f / %.0f | %.0f / %.0f | %.2f | %.0f / %.0f | %.2f |\n", RowName(row),
                        theirs.median, theirs.p90, mine.median, mine.p90,
                        theirs.median > 0 ? mine.median / theirs.median : 0.0, rendered.median, rendered.p90,
                        theirs.median > 0 ? rendered.median / theirs.median : 0.0);
        }
        std::printf("| a frame without a change (the floor, one frame) | %.0f / %.0f | %.0f / %.0f | | | |\n",
                    ftFloor.median, ftFloor.p90, ourFloor.median, ourFloor.p90);
        std::printf(
            "\n| ours: where a change's cost falls, beyond the floor (median, µs) | frame 1 | frame 2 | "
            "frame 3 | frame 4 |\n|---|---|---|---|---|\n");
        for (const std::string& line : phases) std::printf("%s\n", line.c_str());

        using Sources = std::vector<OBSSourceAutoRelease>;
        auto line = [](int i) { return TextFor(i % 2 == 0 ? Row::Cjk : Row::Latin, i); };
        const auto ours = bench.SixSources(
            [&](int i) { return bench.Ours(i % 2 == 1, ("six" + std::to_string(i)).c_str()); },
            [&](Sources&, int i) { bench.SendOurLine(line(i)); });
        const auto still = bench.SixSources(
            [&](int i) { return bench.Ours(i % 2 == 1, ("still" + std::to_string(i)).c_str()); },
            [](Sources&, int) {});
        const auto theirs = bench.SixSources([&](int i) { return bench.FreeType(i % 2 == 1); },
                                             [&](Sources& sources, int i) {
                                                 const OBSDataAutoRelease change(obs_data_create());
                                                 obs_data_set_string(change, "text", line(i).c_str());
                                                 for (auto& s : sources) obs_source_update(s, change);
                                             });
        std::printf(
            "\n| six sources in one scene, 60 fps | graphics thread's tick (median / p90, µs) | lagged "
            "frames |\n");
        std::printf("|---|---|---|\n");
        std::printf("| ours, a new line every frame | %.0f / %.0f | %u of %u |\n", ours.median, ours.p90,
                    ours.lagged, ours.frames);
        std::printf("| ours, no change | %.0f / %.0f | %u of %u |\n", still.median, still.p90, still.lagged,
                    still.frames);
        std::printf("| FreeType sources, a new text every frame | %.0f / %.0f | %u of %u |\n", theirs.median,
                    theirs.p90, theirs.lagged, theirs.frames);
    }
    return status;
}
