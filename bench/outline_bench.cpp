// Outlined renders with a new text every time (as real requests come), beside
// the round-join stroker's floor (UpdateTextureFloor/*_outlined in
// source_bench.cpp): the outline drawn from distances, the fill from signed
// areas.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"
#include "source/mirovan_music_image.h"

namespace {

const std::u16string kTypicalLine = u"正在播放: 晴天 - 周杰伦 | 下一首: 稻香";
// One of these ends each text, so that no two renders in a row share a text.
const std::u16string kEndings = u"香港晴雨风云山海星月花草春秋冬夏";

struct SourceDeleter {
    void operator()(MirovanMusicImage* source) const { delete source; }
};

void OutlinedNewText(benchmark::State& state, int repeats)
{
    bench::NullGraphics graphics;
    GraphicsSystem* previous = InstallGraphics(&graphics);
    XConfig scene;
    XElement* data = scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
    data->SetInt(TEXT("outline"), 1);
    std::u16string base;
    for (int i = 0; i < repeats; ++i) base += (i == 0 ? u"" : u"  ") + kTypicalLine;
    std::unique_ptr<MirovanMusicImage, SourceDeleter> source;
    {
        STATE_LOCK();
        CurrentText = reinterpret_cast<const WCHAR*>(base.c_str());
        source.reset(static_cast<MirovanMusicImage*>(CreateSource(data)));
        source->UpdateTexture();
    }
    std::size_t round = 0;
    std::u16string text = base;
    for (auto _ : state) {
        text.back() = kEndings[round++ % kEndings.size()];
        STATE_LOCK();
        CurrentText = reinterpret_cast<const WCHAR*>(text.c_str());
        source->UpdateTexture();
    }
    state.counters["width"] = source->GetTextureSize().width;
    state.counters["height"] = source->GetTextureSize().height;
    source.reset();
    InstallGraphics(previous);
}

BENCHMARK_CAPTURE(OutlinedNewText, typical, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OutlinedNewText, long, 12)->Unit(benchmark::kMicrosecond);

}  // namespace
