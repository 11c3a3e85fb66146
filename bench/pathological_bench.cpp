// Inputs whose cost the backend bounds by what a texture can show: every seed
// of the settings fuzzer (fuzz/corpus/settings, without the fuzzer's caps on
// line breaks, line length and outlined text) and three inputs of their own,
// each rendered (UpdateTexture) and measured for the base size
// (MeasureBaseSize). Beside them, the floor of an image of the largest size:
// made, cleared, un-premultiplied and handed over, with nothing drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "gfx/drawing_port.h"
#include "platform/obsapi/host_services.h"
#include "plugin/plugin_state.h"
#include "settings/configuration.h"
#include "source/mirovan_music_image.h"
#include "tests/support/text.h"

namespace {

// A seed's text is at most this long, as in the fuzzer.
constexpr std::size_t kMaxSeedText = std::size_t{1} << 20;

struct Input {
    std::vector<std::pair<std::string, std::string>> ints;  // key, value
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, std::u16string>> strings;
    std::u16string text = u"正在播放: 晴天 - 周杰伦";
};

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(line.substr(start, at - start));
    parts.push_back(line.substr(start));
    return parts;
}

// The fuzzer's seed format: key<TAB>kind<TAB>value[<TAB>repeat], "\n" in a
// value for a line break, the key "@text" for the shown text.
std::u16string Repeated(const std::string& utf8, std::size_t repeat)
{
    std::u16string fragment = test::Utf16(utf8);
    for (std::size_t at; (at = fragment.find(u"\\n")) != std::u16string::npos;)
        fragment.replace(at, 2, u"\n");
    std::u16string text;
    for (std::size_t i = 0; i < repeat && text.size() + fragment.size() <= kMaxSeedText && !fragment.empty();
         ++i)
        text += fragment;
    if (text.empty()) text = fragment.substr(0, kMaxSeedText);
    return text;
}

Input ParseSeed(const std::string& contents)
{
    Input input;
    for (const std::string& line : Split(contents, '\n')) {
        const std::vector<std::string> parts = Split(line, '\t');
        if (parts.size() < 3 || parts[0].empty() || parts[1].size() != 1) continue;
        const std::size_t repeat = parts.size() > 3 ? std::strtoull(parts[3].c_str(), nullptr, 10) : 1;
        if (parts[0] == "@text") {
            input.text = Repeated(parts[2], repeat);
        } else if (parts[1] == "i") {
            input.ints.emplace_back(parts[0], parts[2]);
        } else if (parts[1] == "f") {
            input.floats.emplace_back(parts[0], std::strtof(parts[2].c_str(), nullptr));
        } else if (parts[1] == "s") {
            input.strings.emplace_back(parts[0], Repeated(parts[2], repeat));
        }
    }
    return input;
}

const WCHAR* Wide(const std::u16string& text)
{
    return reinterpret_cast<const WCHAR*>(text.c_str());
}

void Apply(const Input& input, XElement* data)
{
    for (const auto& [key, value] : input.ints)
        data->SetInt(Wide(test::Utf16(key)),
                     static_cast<int>(static_cast<std::uint32_t>(std::strtoll(value.c_str(), nullptr, 0))));
    for (const auto& [key, value] : input.floats) data->SetFloat(Wide(test::Utf16(key)), value);
    for (const auto& [key, value] : input.strings) data->SetString(Wide(test::Utf16(key)), Wide(value));
}

struct SourceDeleter {
    void operator()(MirovanMusicImage* source) const { delete source; }
};

// The input's source; each render shows one of two texts in turn (the text
// and the text with one more character), so that no render finds the text
// of the one before laid out.
struct InputSource {
    explicit InputSource(const Input& input) : previous(InstallGraphics(&graphics))
    {
        data = scene.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data"));
        Apply(input, data);
        texts[0] = input.text;
        texts[1] = input.text + u".";
        STATE_LOCK();
        CurrentText = Wide(texts[0]);
        source.reset(static_cast<MirovanMusicImage*>(CreateSource(data)));
    }
    ~InputSource()
    {
        source.reset();
        STATE_LOCK();
        SettingsElement = nullptr;
        CurrentText = String();
        InstallGraphics(previous);
    }
    void Show(int which)
    {
        STATE_LOCK();
        CurrentText = Wide(texts[which & 1]);
    }
    bench::NullGraphics graphics;
    GraphicsSystem* previous;
    XConfig scene;
    XElement* data = nullptr;
    std::u16string texts[2];
    std::unique_ptr<MirovanMusicImage, SourceDeleter> source;
};

void Render(benchmark::State& state, const Input& input)
{
    InputSource source(input);
    int which = 0;
    for (auto _ : state) {
        source.Show(++which);
        source.source->UpdateTexture();
    }
    state.counters["width"] = source.source->GetTextureSize().width;
    state.counters["height"] = source.source->GetTextureSize().height;
}

void Measure(benchmark::State& state, const Input& input)
{
    InputSource source(input);
    {
        STATE_LOCK();
        SettingsElement = source.data;
    }
    int which = 0;
    for (auto _ : state) {
        source.Show(++which);
        MeasureBaseSize();
    }
    state.counters["width"] = source.data->GetFloat(TEXT("baseSizeCX"), 0.0f);
    state.counters["height"] = source.data->GetFloat(TEXT("baseSizeCY"), 0.0f);
}

// The least a render of an image of that size costs: the image made, cleared
// (to an opaque colour, to transparent, the default background, or to a
// translucent one), un-premultiplied and handed to the (null) texture.
void LargestImageFloor(benchmark::State& state, std::uint32_t background)
{
    const int side = 8192;
    bench::NullGraphics graphics;
    bench::NullGraphics::NullTexture texture(static_cast<UINT>(side), static_cast<UINT>(side));
    gfx::Port& port = gfx::DefaultPort();
    for (auto _ : state) {
        const std::unique_ptr<gfx::Image> image = port.CreateImage(side, side);
        image->Canvas().Clear(background);
        texture.SetImage(image->Pixels(), GS_IMAGEFORMAT_BGRA, static_cast<UINT>(side) * 4u);
        benchmark::DoNotOptimize(image->Pixels()[0]);
    }
}
// Opaque: every pixel written, none needing a division to un-premultiply. A
// new image is already transparent, so clearing it to transparent writes
// nothing (and never touches its memory).
BENCHMARK_CAPTURE(LargestImageFloor, opaque, 0xFF102030u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargestImageFloor, transparent, 0x00000000u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargestImageFloor, translucent, 0x80102030u)->Unit(benchmark::kMillisecond);

Input OwnInput(const char* which)
{
    Input input;
    const std::string name = which;
    if (name == "line_10mb") {
        // Ten million bytes of UTF-16: a chat request's title of mixed scripts.
        const std::u16string part = u"正在播放: 晴天 - 周杰伦 | Sunny Day by Jay Chou | 下一首: 稻香 ";
        while (input.text.size() * 2 < 10'000'000) input.text += part;
    } else if (name == "line_breaks_30000") {
        input.text.clear();
        for (int i = 0; i < 30000; ++i) input.text += u"晴天 " + test::Utf16(std::to_string(i)) + u"\n";
    } else if (name == "outlined_3000_largest_font") {
        input.ints = {{"outline", "1"}, {"fontSize", "2147483647"}};
        input.text.clear();
        for (int i = 0; i < 1000; ++i) input.text += u"晴天 ";
    }
    return input;
}

// Registered at start-up: one render row and one measuring row per input.
const bool registered = [] {
    std::vector<std::pair<std::string, Input>> inputs;
    for (const char* own : {"line_10mb", "line_breaks_30000", "outlined_3000_largest_font"})
        inputs.emplace_back(own, OwnInput(own));
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(BENCH_SEED_DIR))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    for (const std::filesystem::path& seed : seeds) {
        std::ifstream file(seed, std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        inputs.emplace_back("seed_" + seed.filename().string(), ParseSeed(contents.str()));
    }
    for (const auto& [name, input] : inputs) {
        benchmark::RegisterBenchmark(("PathologicalRender/" + name).c_str(), Render, input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PathologicalMeasure/" + name).c_str(), Measure, input)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
