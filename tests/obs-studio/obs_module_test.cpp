// The module in real libobs, headless under a private Xvfb: a scene with a
// colour source and two song-request sources, the real component serving a
// chat replay, the output read back as pixels.
#include <gtest/gtest.h>
#include <obs.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/obs-studio/obs_session.h"
#include "tests/obs-studio/plugin_folder.h"
#include "tests/obs-studio/xvfb_display.h"

namespace {

using namespace std::chrono_literals;
using obs_test::Box;
using obs_test::CountNear;
using obs_test::Frame;
using obs_test::Rgba;

constexpr const char* kSourceId = "mirovan_music_source";
constexpr const char* kImageSourceModule = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";
constexpr const char* kImageSourceData = "/usr/share/obs/obs-plugins/image-source";
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 360;

// One request a second into the stream (time runs 4 x). The line shows the
// lyrics only: empty once the component has started, then the song's first
// lyric line (4 s into the song) for 9 s of the song.
constexpr const char* kRoom = "obs";
constexpr const char* kReplay = "{\"t\": 1, \"user\": \"小鱼\", \"message\": \"点歌 晴天\"}\n";
constexpr const char* kLineSettings =
    R"("room_id": "obs", "order_price": 0, "playing_info": false, "lyrics": true, "next_info": false, )"
    R"("order_info": false, "free_play_mode": false)";

constexpr Rgba kOrange{255, 144, 0};  // the default text colour
constexpr Rgba kBackdrop{16, 32, 64};
constexpr Rgba kBoxColour{32, 32, 128};
constexpr Rgba kOutlineGreen{0, 255, 0};

// The first source's box and the second's (positions in the scene).
constexpr Box kFirst{20, 20, 1240, 100};
constexpr Box kSecond{20, 180, 1240, 120};

OBSDataAutoRelease Json(const std::string& text)
{
    return OBSDataAutoRelease(obs_data_create_from_json(text.c_str()));
}

std::string SongSettings(const std::string& extra)
{
    return std::string("{") + kLineSettings + (extra.empty() ? "" : ", " + extra) + "}";
}

class ObsModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.Running()) << "Xvfb did not start";
        setenv("MIROVAN_TIME_SCALE", "4", 1);
        session = std::make_unique<obs_test::ObsSession>(kWidth, kHeight);
        ASSERT_TRUE(session->Started()) << "libobs did not start";
        std::string error;
        ASSERT_TRUE(session->LoadModule(kImageSourceModule, kImageSourceData, &error)) << error;
        ASSERT_TRUE(session->LoadModule(folder.Library(), folder.Data().string(), &error)) << error;
    }

    void TearDown() override
    {
        obs_set_output_source(0, nullptr);
        scene = nullptr;
        if (session) session->Shutdown();
    }

    // The colour source over the whole frame, then the two song sources.
    void BuildScene()
    {
        scene = OBSSceneAutoRelease(obs_scene_create("scene"));
        const OBSDataAutoRelease colour =
            Json("{\"color\": " + std::to_string(0xFF402010u) + ", \"width\": " + std::to_string(kWidth) +
                 ", \"height\": " + std::to_string(kHeight) + "}");
        const OBSSourceAutoRelease backdrop(
            obs_source_create("color_source_v3", "backdrop", colour, nullptr));
        obs_scene_add(scene, backdrop);
        AddSong(
            "first", kFirst,
            SongSettings("\"backgroundOpacity\": 100, \"backgroundColor\": " + std::to_string(0xFF802020u)));
        AddSong("second", kSecond,
                SongSettings("\"outline\": true, \"outlineSize\": 6, \"outlineColor\": " +
                             std::to_string(0xFF00FF00u)));
    }

    void AddSong(const char* name, const Box& box, const std::string& settings)
    {
        const OBSDataAutoRelease data = Json(settings);
        const OBSSourceAutoRelease song(obs_source_create(kSourceId, name, data, nullptr));
        ASSERT_NE(song.Get(), nullptr);
        obs_sceneitem_t* item = obs_scene_add(scene, song);
        const vec2 position{{{static_cast<float>(box.x), static_cast<float>(box.y)}}};
        obs_sceneitem_set_pos(item, &position);
    }

    void ShowScene() { obs_set_output_source(0, obs_scene_get_source(scene)); }

    // Waits for the component's first lyric line in both sources: first
    // the line empties (the component has started and nothing plays yet),
    // then text shows again.
    Frame WaitForLyricLine()
    {
        EXPECT_TRUE(session->WaitForLog("Song requests started for room obs", 20s));
        const Frame empty = session->WaitFor(
            [](const Frame& f) {
                return CountNear(f, kFirst, kOrange, 8) == 0 && CountNear(f, kFirst, kBoxColour, 2) == 0 &&
                       CountNear(f, kSecond, kOutlineGreen, 8) == 0;
            },
            20s, session->Latest().serial);
        EXPECT_EQ(CountNear(empty, kFirst, kOrange, 8), 0) << "the line never emptied";
        return session->WaitFor(
            [](const Frame& f) {
                return CountNear(f, kFirst, kOrange, 8) > 200 && CountNear(f, kSecond, kOrange, 8) > 100;
            },
            20s, empty.serial);
    }

    obs_test::XvfbDisplay display;
    obs_test::PluginFolder folder{kRoom, kReplay};
    std::unique_ptr<obs_test::ObsSession> session;
    OBSSceneAutoRelease scene;
};

TEST_F(ObsModule, RegistersTheSourceTypeWithItsName)
{
    const char* name = obs_source_get_display_name(kSourceId);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "MirovanTV点歌源");
}

TEST_F(ObsModule, TheComponentsLineShowsInTheFrame)
{
    BuildScene();
    ShowScene();
    const Frame frame = WaitForLyricLine();
    obs_test::WritePng(frame, (folder.Root() / "line.png").string());
    ASSERT_GT(CountNear(frame, kFirst, kOrange, 8), 300) << "no text in the first source";

    // The backdrop shows where no source draws.
    const Rgba corner = frame.At(kWidth - 5, kHeight - 5);
    EXPECT_NEAR(corner.r, kBackdrop.r, 2);
    EXPECT_NEAR(corner.g, kBackdrop.g, 2);
    EXPECT_NEAR(corner.b, kBackdrop.b, 2);
    // The first source's opaque background fills its box behind the text.
    EXPECT_GT(CountNear(frame, kFirst, kBoxColour, 2), 5000);
    // The second source's outline is drawn around its text.
    EXPECT_GT(CountNear(frame, kSecond, kOutlineGreen, 8), 300);
    EXPECT_EQ(CountNear(frame, kSecond, kBoxColour, 2), 0);
}

}  // namespace
