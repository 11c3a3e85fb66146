// mirovan-obs-demo: a scene of song-request sources in headless libobs with
// the real component, its frames written as PNG files.
//
//   mirovan-obs-demo SCENE.json PLUGIN_FOLDER OUT_FOLDER SECONDS FPS EVERY
//
// SCENE.json: {"width", "height", "backdrop" (0xAABBGGRR), "sources": [{"name",
// "x", "y", "settings": {…OBS settings of the source…}}]}. PLUGIN_FOLDER is the
// module's plug-in folder (bin/64bit, data). Every EVERY-th frame of SECONDS
// seconds at FPS frames a second is written as OUT_FOLDER/frame-NNNNNN.png
// (N counts the frames; a frame still being written when the next is due
// moves the next one on).
#include <obs.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "obs-studio/headless/obs_session.h"
#include "obs-studio/headless/xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using obs_headless::Box;
using obs_headless::Rgba;

int Fail(const std::string& why)
{
    std::fprintf(stderr, "mirovan-obs-demo: %s\n", why.c_str());
    return 1;
}

// A song-request source and where its scene item lies.
struct Placed {
    OBSSource source;
    int x = 0;
    int y = 0;
};

// OBS's 0xAABBGGRR as RGBA.
Rgba ColourOf(std::uint32_t obsColour)
{
    return {static_cast<std::uint8_t>(obsColour & 0xFF), static_cast<std::uint8_t>((obsColour >> 8) & 0xFF),
            static_cast<std::uint8_t>((obsColour >> 16) & 0xFF), 255};
}

// The backdrop shows in the frame's corner, and each source's box holds
// something other than the backdrop: its line.
bool ShowsTheScene(const obs_headless::Frame& frame, Rgba backdrop, const std::vector<Placed>& placed)
{
    if (frame.Empty()) return false;
    const Box corner{frame.width - 4, frame.height - 4, 4, 4};
    if (obs_headless::CountNear(frame, corner, backdrop, 3) != 16) return false;
    for (const Placed& song : placed) {
        const Box box{song.x, song.y, static_cast<int>(obs_source_get_width(song.source)),
                      static_cast<int>(obs_source_get_height(song.source))};
        const Box inside{std::max(box.x, 0), std::max(box.y, 0),
                         std::min(box.width, frame.width - std::max(box.x, 0)),
                         std::min(box.height, frame.height - std::max(box.y, 0))};
        if (inside.width <= 0 || inside.height <= 0) continue;
        if (obs_headless::CountNear(frame, inside, backdrop, 3) == inside.width * inside.height) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
        return Fail("usage: mirovan-obs-demo SCENE.json PLUGIN_FOLDER OUT_FOLDER SECONDS FPS EVERY");
    const fs::path plugin = argv[2];
    const fs::path out = argv[3];
    const double seconds = std::atof(argv[4]);
    const auto fps = static_cast<std::uint32_t>(std::atoi(argv[5]));
    const auto every = static_cast<std::uint64_t>(std::atoi(argv[6]));
    if (seconds <= 0 || fps == 0 || every == 0) return Fail("SECONDS, FPS and EVERY must be positive");

    obs_headless::XvfbDisplay display;
    if (!display.Running()) return Fail("Xvfb did not start");

    // The scene file is read before libobs starts only to know the frame size.
    OBSDataAutoRelease scene(obs_data_create_from_json_file(argv[1]));
    if (scene.Get() == nullptr) return Fail(std::string("can't read ") + argv[1]);
    const auto width = static_cast<std::uint32_t>(obs_data_get_int(scene, "width"));
    const auto height = static_cast<std::uint32_t>(obs_data_get_int(scene, "height"));

    int status = 0;
    {
        obs_headless::ObsSession session(width, height, fps);
        if (!session.Started()) return Fail("libobs did not start");
        std::string error;
        if (!session.LoadModule("/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so",
                                "/usr/share/obs/obs-plugins/image-source", &error) ||
            !session.LoadModule((plugin / "bin" / "64bit" / "mirovan-music.so").string(),
                                (plugin / "data").string(), &error)) {
            return Fail(error);
        }

        OBSSceneAutoRelease stage(obs_scene_create("demo"));
        const OBSDataAutoRelease backdrop(obs_data_create());
        obs_data_set_int(backdrop, "color", obs_data_get_int(scene, "backdrop"));
        obs_data_set_int(backdrop, "width", width);
        obs_data_set_int(backdrop, "height", height);
        const OBSSourceAutoRelease colour(
            obs_source_create("color_source_v3", "backdrop", backdrop, nullptr));
        obs_scene_add(stage, colour);

        const OBSDataArrayAutoRelease sources(obs_data_get_array(scene, "sources"));
        std::vector<Placed> placed;
        for (std::size_t i = 0; i < obs_data_array_count(sources); ++i) {
            const OBSDataAutoRelease entry(obs_data_array_item(sources, i));
            const OBSDataAutoRelease settings(obs_data_get_obj(entry, "settings"));
            const OBSSourceAutoRelease song(obs_source_create(
                "mirovan_music_source", obs_data_get_string(entry, "name"), settings, nullptr));
            if (song.Get() == nullptr) return Fail("the song-request source type is missing");
            obs_sceneitem_t* item = obs_scene_add(stage, song);
            const vec2 position{{{static_cast<float>(obs_data_get_double(entry, "x")),
                                  static_cast<float>(obs_data_get_double(entry, "y"))}}};
            obs_sceneitem_set_pos(item, &position);
            placed.push_back(
                {OBSSource(song.Get()), static_cast<int>(position.x), static_cast<int>(position.y)});
        }
        obs_set_output_source(0, obs_scene_get_source(stage));

        // The stream begins with the first frame that shows the scene: the
        // backdrop and each source's line. The frames read back before that
        // are empty (all black): libobs had not drawn the scene yet.
        const Rgba backdropColour = ColourOf(static_cast<std::uint32_t>(obs_data_get_int(scene, "backdrop")));
        const obs_headless::Frame shown = session.WaitFor(
            [&](const obs_headless::Frame& frame) { return ShowsTheScene(frame, backdropColour, placed); },
            10s);
        if (!ShowsTheScene(shown, backdropColour, placed)) {
            obs_set_output_source(0, nullptr);
            return Fail("the scene never showed");
        }

        fs::create_directories(out);
        const std::uint64_t total = static_cast<std::uint64_t>(seconds * fps);
        std::uint64_t first = 0;
        std::uint64_t last = shown.serial - 1;
        std::uint64_t written = 0;
        std::uint64_t next = 0;
        while (true) {
            const obs_headless::Frame frame =
                session.WaitFor([](const obs_headless::Frame&) { return true; }, 5s, last);
            if (frame.serial <= last) {
                status = Fail("no frames from libobs");
                break;
            }
            if (first == 0) first = frame.serial;
            last = frame.serial;
            const std::uint64_t n = last - first;
            if (n >= total) break;
            if (n < next) continue;
            next += every;
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(n));
            obs_headless::WritePng(frame, (out / name).string());
            ++written;
        }
        std::printf("mirovan-obs-demo: %llu frames written to %s\n", static_cast<unsigned long long>(written),
                    out.string().c_str());
        obs_set_output_source(0, nullptr);
    }
    return status;
}
