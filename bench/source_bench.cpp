// The source's own costs: a render beside its floor, a steady frame, the
// settings message.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/text_floor.h"
#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"
#include "settings/settings_keys.h"
#include "settings/settings_message.h"
#include "source/mirovan_music_image.h"
#include "tests/support/text.h"

namespace {

const std::u16string kTypicalLine = u"正在播放: 晴天 - 周杰伦 | 下一首: 稻香";

std::u16string LongLine()
{
    // About 8000 pixels at 40 px.
    std::u16string line;
    for (int i = 0; i < 12; ++i) line += kTypicalLine + u"  ";
    return line;
}

struct SourceDeleter {
    void operator()(MirovanMusicImage* source) const { delete source; }
};
using SourcePtr = std::unique_ptr<MirovanMusicImage, SourceDeleter>;

// A source with the default settings (宋体 at 40), outlined or not, that has
// rendered the line once.
struct RenderedSource {
    RenderedSource(const std::u16string& text, bool outline) : previous(InstallGraphics(&graphics))
    {
        XElement* data = scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
        if (outline) data->SetInt(TEXT("outline"), 1);
        STATE_LOCK();
        CurrentText = reinterpret_cast<const WCHAR*>(text.c_str());
        source.reset(static_cast<MirovanMusicImage*>(CreateSource(data)));
        source->UpdateTexture();
    }
    ~RenderedSource()
    {
        source.reset();
        InstallGraphics(previous);
    }
    bench::NullGraphics graphics;
    GraphicsSystem* previous;
    XConfig scene;
    SourcePtr source;
};

// The texts of a run of requests: the line with its last two characters
// (ideographs, all of one width) changed, a new text for every render, so
// that no render finds the text before it laid out.
std::vector<std::u16string> Requests(const std::u16string& line)
{
    const std::u16string ideographs = u"晴雨风云雪花月星山水河海天地日光春夏秋冬红黄蓝绿白黑金银东南西北";
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < 64; ++i) {
        std::u16string text = line;
        text[text.size() - 2] = ideographs[i % ideographs.size()];
        text[text.size() - 1] = ideographs[(i / ideographs.size() + 3 * i + 1) % ideographs.size()];
        texts.push_back(std::move(text));
    }
    return texts;
}

void UpdateTexture(benchmark::State& state, bool longLine, bool outline, bool newText)
{
    const std::u16string line = longLine ? LongLine() : kTypicalLine;
    const std::vector<std::u16string> texts = Requests(line);
    RenderedSource rendered(newText ? texts[0] : line, outline);
    std::size_t next = 1;
    for (auto _ : state) {
        if (newText) {
            STATE_LOCK();
            CurrentText = reinterpret_cast<const WCHAR*>(texts[next].c_str());
            ++TextVersion;
            next = (next + 1) % texts.size();
        }
        rendered.source->UpdateTexture();
    }
    state.counters["width"] = rendered.source->GetTextureSize().width;
    state.counters["height"] = rendered.source->GetTextureSize().height;
}

// The floor of the rows above: the same texts, in the same turn.
void UpdateTextureFloor(benchmark::State& state, bool longLine, bool outline)
{
    std::vector<bench::FloorRequest> requests;
    for (const std::u16string& text : Requests(longLine ? LongLine() : kTypicalLine)) {
        bench::FloorRequest request;
        {
            RenderedSource rendered(text, outline);
            request.width = rendered.source->GetTextureSize().width;
            request.height = rendered.source->GetTextureSize().height;
        }
        request.utf8 = test::Utf8(reinterpret_cast<const WCHAR*>(text.c_str()));
        request.family = "Noto Serif CJK SC";  // what 宋体 resolves to here
        request.outline = outline;
        requests.push_back(std::move(request));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::RenderFloor(requests[next]));
        next = (next + 1) % requests.size();
    }
    state.counters["width"] = requests.back().width;
    state.counters["height"] = requests.back().height;
}

// Each render row shows a new text every render, as requests do; the rows
// "_repeated_text" render the same text again and again (what a settings
// change does), and the backend then reuses the text's layout.
BENCHMARK_CAPTURE(UpdateTexture, typical, false, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTextureFloor, typical, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTexture, typical_repeated_text, false, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTexture, long, true, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTextureFloor, long, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTexture, long_repeated_text, true, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTexture, typical_outlined, false, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTextureFloor, typical_outlined, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTexture, typical_outlined_repeated_text, false, true, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTexture, long_outlined, true, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTextureFloor, long_outlined, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UpdateTexture, long_outlined_repeated_text, true, true, false)
    ->Unit(benchmark::kMicrosecond);

// A frame with nothing new: ApplyPendingChanges and Draw of one source, the
// host's DrawSprite doing nothing. Once any settings message has gone out the
// settings flag stays set, and every frame reads the settings again: that is
// the steady state of a running host.
void SteadyFrame(benchmark::State& state, bool settingsFlagged)
{
    RenderedSource rendered(kTypicalLine, false);
    {
        STATE_LOCK();
        TextChanged = false;
        SettingsChanged = settingsFlagged;
    }
    rendered.source->ApplyPendingChanges();
    const std::uint64_t news = bench::AllocationCount();
    const long long hostBlocks = HostAllocator().Requests();
    for (auto _ : state) {
        rendered.source->ApplyPendingChanges();
        rendered.source->Draw(Vect2{0, 0}, Vect2{64, 64});
    }
    const auto allocations = static_cast<double>(bench::AllocationCount() - news) +
                             static_cast<double>(HostAllocator().Requests() - hostBlocks);
    state.counters["allocations"] = allocations;
    if (allocations != 0) state.SkipWithError("a steady frame allocated");
    STATE_LOCK();
    SettingsChanged = false;
}
BENCHMARK_CAPTURE(SteadyFrame, unchanged, false)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(SteadyFrame, settings_flagged, true)->Unit(benchmark::kNanosecond);

void FormatSettings(benchmark::State& state, bool filled)
{
    XConfig scene;
    XElement* data = scene.GetRootElement()->CreateElement(TEXT("data"));
    if (filled) {
        for (const settings::Key& key : settings::kKeys) {
            if (key.messageType == settings::ValueType::String)
                data->SetString(key.name, TEXT("宋体 123"));
            else
                data->SetInt(key.name, -16777216);
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(FormatSettingsMessage(data));
}
BENCHMARK_CAPTURE(FormatSettings, empty, false)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(FormatSettings, filled, true)->Unit(benchmark::kNanosecond);

// Part of every render: the two fonts a render asks the drawing port for
// (the GDI font, then the GDI+ font made from it).
void DrawingPortFonts(benchmark::State& state)
{
    LOGFONTW description = {};
    description.lfHeight = 40;
    description.lfQuality = ANTIALIASED_QUALITY;
    scpy_n(description.lfFaceName, TEXT("宋体"), 31);
    gfx::Port& port = gfx::DefaultPort();
    for (auto _ : state) {
        const std::unique_ptr<gfx::GdiFont> gdiFont = port.CreateGdiFont(description);
        benchmark::DoNotOptimize(port.CreateFontFromGdiFont(*gdiFont));
    }
}
BENCHMARK(DrawingPortFonts)->Unit(benchmark::kMicrosecond);

}  // namespace
