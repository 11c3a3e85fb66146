// Reading a scene file (XConfig::Parse) whose one element holds very many
// keys, as a long-lived scene's settings grow: every key read looks up
// whether the element has it already (a key written twice is kept once).
// The sizes are the file's, in MB; the keys are ints, floats and texts in
// turn, with a comment line now and then.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "platform/obsapi/xconfig.h"

namespace {

std::string SceneOfSize(std::size_t bytes)
{
    std::string text = "# settings grown over many evenings\nscene {\n    data {\n";
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        if (i % 100 == 99) text += "        # the next hundred\n";
        switch (i % 3) {
            case 0:
                text += "        request_count_" + n + " : " + std::to_string(i * 7919 % 100000) + "\n";
                break;
            case 1:
                text += "        base_size_" + n + " : " + n + ".25\n";
                break;
            default:
                text += "        \"点歌 " + n + "\" : \"晴天 - 周杰伦 | 下一首: 稻香 " + n + "\"\n";
                break;
        }
    }
    return text + "    }\n}\n";
}

void SceneFileRead(benchmark::State& state)
{
    const std::string text = SceneOfSize(static_cast<std::size_t>(state.range(0)) << 20);
    std::size_t keys = 0;
    for (auto _ : state) {
        XConfig config;
        if (!config.Parse(text)) {
            state.SkipWithError("the generated scene was refused");
            return;
        }
        const XElement* data = config.GetRootElement()->GetElement(TEXT("scene"))->GetElement(TEXT("data"));
        keys = XElementAccess::KeyCount(data);
        benchmark::DoNotOptimize(keys);
    }
    state.counters["keys"] = static_cast<double>(keys);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// A 50 MB file has about 750,000 keys in its one element.
BENCHMARK(SceneFileRead)->Arg(1)->Arg(4)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
