#include "obs-studio/bench/worker_render_timing.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "gfx/drawing_port.h"
#include "source/mirovan_music_image.h"
#include "source/render_worker.h"

namespace bench_obs {
namespace {

String Wide(const std::string& utf8)
{
    std::u16string text(utf8.size() + 1, u'\0');
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), static_cast<int>(text.size()));
    text.resize(units > 0 ? static_cast<std::size_t>(units - 1) : 0);
    return String(text.c_str());
}

}  // namespace

RenderTimes TimeWorkerRenders(const std::vector<std::string>& texts, bool outline, const char* font,
                              int fontSize, int warmUp)
{
    std::vector<double> took;
    std::thread worker([&] {
        gfx::ActivePort().PrepareThread();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            MirovanMusicImage::RenderInput input;
            input.text = Wide(texts[i]);
            input.font = Wide(font);
            input.fontSize = fontSize;
            input.color = 0xFFFFFFFFu;
            input.textOpacity = 100;
            input.outline = outline;
            input.outlineSize = 2.0f;
            input.outlineColor = 0xFF000000u;
            input.outlineOpacity = 100;
            const auto start = std::chrono::steady_clock::now();
            const std::unique_ptr<RenderedImage> image = MirovanMusicImage::RenderImage(input);
            const double micros =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            if (static_cast<int>(i) >= warmUp && image != nullptr) took.push_back(micros);
        }
    });
    worker.join();
    RenderTimes times;
    if (took.empty()) return times;
    std::sort(took.begin(), took.end());
    times.median = took[took.size() / 2];
    times.p90 = took[took.size() * 9 / 10];
    return times;
}

}  // namespace bench_obs
