// The module in real libobs, headless under a private Xvfb: a scene with a
// colour source and two song-request sources, the real component serving a
// chat replay, the output read back as pixels.
#include <unistd.h>

#include <gtest/gtest.h>
#include <obs.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "obs-studio/headless/obs_session.h"
#include "tests/obs-studio/plugin_folder.h"
#include "obs-studio/headless/xvfb_display.h"

namespace {

using namespace std::chrono_literals;
using obs_headless::Box;
using obs_headless::CountNear;
using obs_headless::Frame;
using obs_headless::Rgba;

constexpr const char* kSourceId = "mirovan_music_source";
constexpr const char* kImageSourceModule = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";
constexpr const char* kImageSourceData = "/usr/share/obs/obs-plugins/image-source";
constexpr const char* kTransitionsModule = "/usr/lib/x86_64-linux-gnu/obs-plugins/obs-transitions.so";
constexpr const char* kTransitionsData = "/usr/share/obs/obs-plugins/obs-transitions";
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 360;

// One request a second into the stream (time runs 4 x). The line shows the
// lyrics only: empty once the component has started, then the song's first
// lyric line (4 s into the song) for 9 s of the song.
constexpr const char* kRoom = "obs";
constexpr const char* kReplay = "{\"t\": 1, \"user\": \"小鱼\", \"message\": \"点歌 晴天\"}\n";
// A second room, for a change of settings to name.
constexpr const char* kOtherRoom = "obs2";
constexpr const char* kOtherReplay = "{\"t\": 1, \"user\": \"阿杰\", \"message\": \"点歌 夜航\"}\n";
// An evening's chat: a request at once, another while the scenes change.
constexpr const char* kEveningRoom = "evening";
constexpr const char* kEveningReplay =
    "{\"t\": 1, \"user\": \"小鱼\", \"message\": \"点歌 晴天\"}\n"
    "{\"t\": 36, \"user\": \"阿杰\", \"message\": \"点歌 夜航\"}\n";
// Four requests at once: the whole line (playing, lyric, next songs, the
// last answer) grows far wider than the hint.
constexpr const char* kBusyRoom = "busy";
constexpr const char* kBusyReplay =
    "{\"t\": 1, \"user\": \"小鱼\", \"message\": \"点歌 晴天\"}\n"
    "{\"t\": 2, \"user\": \"阿杰\", \"message\": \"点歌 夜航\"}\n"
    "{\"t\": 3, \"user\": \"老王\", \"message\": \"点歌 海边的风\"}\n"
    "{\"t\": 4, \"user\": \"小美\", \"message\": \"点歌 小城的灯\"}\n";
constexpr const char* kLineSettings =
    R"("room_id": "obs", "order_price": 0, "playing_info": false, "lyrics": true, "next_info": false, )"
    R"("order_info": false, "free_play_mode": false)";

constexpr Rgba kOrange{255, 144, 0};  // the default text colour
constexpr Rgba kBackdrop{16, 32, 64};
constexpr Rgba kBoxColour{32, 32, 128};
constexpr Rgba kOutlineGreen{0, 255, 0};
constexpr Rgba kYellow{255, 255, 0};

// The first source's box and the second's (positions in the scene).
constexpr Box kFirst{20, 20, 1240, 100};
constexpr Box kSecond{20, 180, 1240, 120};

OBSDataAutoRelease Json(const std::string& text)
{
    return OBSDataAutoRelease(obs_data_create_from_json(text.c_str()));
}

// The line's settings with `extra` (JSON members) laid over them.
OBSDataAutoRelease SongSettings(const std::string& extra)
{
    OBSDataAutoRelease settings = Json(std::string("{") + kLineSettings + "}");
    const OBSDataAutoRelease more = Json("{" + extra + "}");
    obs_data_apply(settings, more);
    return settings;
}

// Presses the dialog's button that opens the component's form.
void OpenForm(obs_source_t* source)
{
    obs_properties_t* properties = obs_source_properties(source);
    ASSERT_NE(properties, nullptr);
    obs_property_t* button = obs_properties_get(properties, "open_form");
    ASSERT_NE(button, nullptr);
    obs_property_button_clicked(button, source);
    obs_properties_destroy(properties);
}

class ObsModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.Running()) << "Xvfb did not start";
        setenv("MIROVAN_TIME_SCALE", "4", 1);
        // No debugger and no crash files from Mono.
        setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
        setenv("MONO_CRASH_NOFILE", "1", 0);
        session = std::make_unique<obs_headless::ObsSession>(kWidth, kHeight);
        ASSERT_TRUE(session->Started()) << "libobs did not start";
        std::string error;
        ASSERT_TRUE(session->LoadModule(kImageSourceModule, kImageSourceData, &error)) << error;
        ASSERT_TRUE(session->LoadModule(folder.Library(), folder.Data().string(), &error)) << error;
    }

    void TearDown() override
    {
        if (obs_initialized()) obs_set_output_source(0, nullptr);
        scene = nullptr;
        if (session) session->Shutdown();
    }

    // The colour source over the whole frame, then the two song sources.
    void BuildScene(const std::string& extra = "")
    {
        scene = OBSSceneAutoRelease(obs_scene_create("scene"));
        const OBSDataAutoRelease colour =
            Json("{\"color\": " + std::to_string(0xFF402010u) + ", \"width\": " + std::to_string(kWidth) +
                 ", \"height\": " + std::to_string(kHeight) + "}");
        const OBSSourceAutoRelease backdrop(
            obs_source_create("color_source_v3", "backdrop", colour, nullptr));
        obs_scene_add(scene, backdrop);
        const std::string more = extra.empty() ? "" : ", " + extra;

        AddSong("first", kFirst,
                SongSettings("\"backgroundOpacity\": 100, \"backgroundColor\": " +
                             std::to_string(0xFF802020u) + more));
        AddSong("second", kSecond,
                SongSettings("\"outline\": true, \"outlineSize\": 6, \"outlineColor\": " +
                             std::to_string(0xFF00FF00u) + more));
    }

    void AddSong(const char* name, const Box& box, const OBSDataAutoRelease& settings)
    {
        const OBSSourceAutoRelease song(obs_source_create(kSourceId, name, settings, nullptr));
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
        // Before their first renders are done the sources show nothing
        // either: the line empties only after it was shown (the hint).
        bool shownBefore = false;
        const Frame empty = session->WaitFor(
            [&shownBefore](const Frame& f) {
                const bool blank = CountNear(f, kFirst, kOrange, 8) == 0 &&
                                   CountNear(f, kFirst, kBoxColour, 2) == 0 &&
                                   CountNear(f, kSecond, kOutlineGreen, 8) == 0;
                shownBefore = shownBefore || CountNear(f, kFirst, kOrange, 8) > 200;
                return blank && shownBefore;
            },
            20s);
        EXPECT_EQ(CountNear(empty, kFirst, kOrange, 8), 0) << "the line never emptied";
        // The sources' renders finish on the render worker, each in its own
        // time: the line counts once a frame shows it in both and the next
        // frame is the same.
        std::optional<Frame> previous;
        return session->WaitFor(
            [&previous](const Frame& f) {
                const bool lit =
                    CountNear(f, kFirst, kOrange, 8) > 200 && CountNear(f, kSecond, kOrange, 8) > 100;
                const bool settled =
                    lit && previous && obs_headless::SamePixels(*previous, f, Box{0, 0, kWidth, kHeight}, 0);
                previous = f;
                return settled;
            },
            20s, empty.serial);
    }

    obs_headless::XvfbDisplay display;
    obs_test::PluginFolder folder{{{kRoom, kReplay},
                                   {kOtherRoom, kOtherReplay},
                                   {kEveningRoom, kEveningReplay},
                                   {kBusyRoom, kBusyReplay}}};
    std::unique_ptr<obs_headless::ObsSession> session;
    OBSSceneAutoRelease scene;
};

// The component's files, or its whole folder, missing from the data folder:
// the start-up messages reach OBS's log at error level, one box is shown that
// names what is missing, the line says so too, and OBS goes on.
void ExpectOneBoxNamingTheMissingParts(bool wholeFolder)
{
    obs_headless::XvfbDisplay display;
    ASSERT_TRUE(display.Running());
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    setenv("MONO_CRASH_NOFILE", "1", 0);
    obs_test::PluginFolder folder{{{kRoom, kReplay}}};
    const auto component = folder.Data() / "plugins" / "MirovanMusic";
    if (wholeFolder) {
        std::filesystem::remove_all(component);
    } else {
        std::filesystem::remove(component / "MirovanMusicBLL.dll");
        std::filesystem::remove(component / "Newtonsoft.Json.dll");
    }
    obs_headless::ObsSession session(640, 180);
    ASSERT_TRUE(session.Started());
    std::string error;
    EXPECT_TRUE(session.LoadModule(folder.Library(), folder.Data().string(), &error)) << error;
    EXPECT_TRUE(session.WaitForLog("[mirovan-music] message box: 错误码126", 10s));
    EXPECT_TRUE(session.WaitForLog("[mirovan-music] message box: 错误码125", 10s));
    // One box, with the plug-in's first message and what is missing.
    std::vector<std::string> boxes;
    for (const std::string& line : session.LogLines())
        if (line.find("[mirovan-music] message box shown: ") != std::string::npos) boxes.push_back(line);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("错误码126"), std::string::npos);
    if (wholeFolder) {
        EXPECT_NE(boxes[0].find(component.string()), std::string::npos) << boxes[0];
        EXPECT_EQ(boxes[0].find("MirovanMusicBLL.dll\n"), std::string::npos) << boxes[0];
    } else {
        EXPECT_NE(boxes[0].find((component / "MirovanMusicBLL.dll").string()), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find((component / "Newtonsoft.Json.dll").string()), std::string::npos) << boxes[0];
    }
    // OBS goes on: a source of the type can still be made, and its line
    // names the missing part instead of asking for a room.
    const std::string named = wholeFolder ? component.string() : (component / "MirovanMusicBLL.dll").string();
    EXPECT_TRUE(
        session.WaitForLog("[mirovan-music] the line says: 【点歌台】Component missing: " + named, 1s));
    {
        const OBSDataAutoRelease settings(obs_data_create());
        const OBSSourceAutoRelease source(obs_source_create(kSourceId, "alone", settings, nullptr));
        ASSERT_NE(source.Get(), nullptr);
        const OBSSceneAutoRelease scene(obs_scene_create("scene"));
        obs_scene_add(scene, source);
        obs_set_output_source(0, obs_scene_get_source(scene));
        const Frame shown = session.WaitFor(
            [](const Frame& f) {
                return CountNear(f, Box{0, 0, 640, 180}, kOrange, 8) > 200;
            },
            10s);
        obs_headless::WritePng(shown, (folder.Root() / "missing.png").string());
        EXPECT_GT(CountNear(shown, Box{0, 0, 640, 180}, kOrange, 8), 200) << "the line shows nothing";
        // One case shuts libobs down with the source still held and on air:
        // OBS frees it after the module has unloaded, and it leaves quietly.
        if (wholeFolder) {
            session.Shutdown();
            return;
        }
        obs_set_output_source(0, nullptr);
    }
    session.Shutdown();
}

TEST(ObsModuleStart, MissingComponentFilesShowOneBoxNamingThem)
{
    ExpectOneBoxNamingTheMissingParts(false);
}

TEST(ObsModuleStart, AMissingComponentFolderShowsOneBoxNamingIt)
{
    ExpectOneBoxNamingTheMissingParts(true);
}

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
    obs_headless::WritePng(frame, (folder.Root() / "line.png").string());
    ASSERT_GT(CountNear(frame, kFirst, kOrange, 8), 300) << "no text in the first source";

    // A new source without a stored base size has its line's natural size.
    const OBSSourceAutoRelease first(obs_get_source_by_name("first"));
    EXPECT_GT(obs_source_get_width(first), 300u);
    EXPECT_GE(obs_source_get_height(first), 40u);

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

// A source whose `view` names one of the component's views shows that view's
// text, not the line: beside the line's lyric, the now-playing view.
TEST_F(ObsModule, ASourceShowsTheViewItsSettingsName)
{
    scene = OBSSceneAutoRelease(obs_scene_create("scene"));
    AddSong("first", kFirst, SongSettings(""));
    AddSong("second", kSecond, SongSettings(R"("view": "nowplaying")"));
    ShowScene();
    ASSERT_TRUE(session->WaitForLog("accepted, free, playing now", 20s));
    const Frame frame = session->WaitFor(
        [](const Frame& f) {
            const Box line = obs_headless::BoundsOfNear(f, kFirst, kOrange, 8);
            const Box view = obs_headless::BoundsOfNear(f, kSecond, kOrange, 8);
            return line.width > 0 && view.width > 0 && std::abs(line.width - view.width) > 40;
        },
        20s);
    obs_headless::WritePng(frame, (folder.Root() / "view.png").string());
    const Box line = obs_headless::BoundsOfNear(frame, kFirst, kOrange, 8);
    const Box view = obs_headless::BoundsOfNear(frame, kSecond, kOrange, 8);
    ASSERT_GT(line.width, 0) << "the line shows nothing";
    ASSERT_GT(view.width, 0) << "the view shows nothing";
    // "【正在播放】《晴天》· 小鱼点播" is wider than the lyric "～窗台上的猫伸了个懒腰～".
    EXPECT_GT(view.width, line.width + 40);

    // Back to the classic line: both show the same text.
    obs_source_t* second = obs_get_source_by_name("second");
    obs_source_update(second, Json(R"({"view": "line"})"));
    obs_source_release(second);
    const Frame same = session->WaitFor(
        [](const Frame& f) {
            const Box a = obs_headless::BoundsOfNear(f, kFirst, kOrange, 8);
            const Box b = obs_headless::BoundsOfNear(f, kSecond, kOrange, 8);
            return a.width > 0 && std::abs(a.width - b.width) <= 2;
        },
        10s, frame.serial);
    EXPECT_NEAR(obs_headless::BoundsOfNear(same, kFirst, kOrange, 8).width,
                obs_headless::BoundsOfNear(same, kSecond, kOrange, 8).width, 2);
}

// The button runs the configuration on the host thread: the component's form
// (here its form script, standing in for the user) sets a larger font and
// green; OBS's settings take them and the measured base size, and the
// drawing shows them.
TEST_F(ObsModule, TheFormButtonConfiguresTheSource)
{
    std::ofstream(folder.Data() / "plugins" / "MirovanMusic" / "form-script.txt")
        << "101 fontSize|60\n103 color|65280\nresult 0\n";
    BuildScene();
    ShowScene();
    const Frame before = WaitForLyricLine();
    const OBSSourceAutoRelease first(obs_get_source_by_name("first"));
    OpenForm(first);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    long long fontSize = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const OBSDataAutoRelease settings(obs_source_get_settings(first));
        fontSize = obs_data_get_int(settings, "fontSize");
        if (fontSize == 60) break;
        session->WaitFor([](const Frame&) { return true; }, 1s, session->Latest().serial);
    }
    ASSERT_EQ(fontSize, 60) << "the form's settings never reached OBS's settings";
    const OBSDataAutoRelease settings(obs_source_get_settings(first));
    EXPECT_EQ(obs_data_get_int(settings, "color"), 0xFF00FF00);  // green, in either byte order
    EXPECT_GE(obs_data_get_double(settings, "baseSizeCY"), 60.0) << "the base size was not measured again";
    const Frame after = session->WaitFor(
        [](const Frame& f) { return CountNear(f, kFirst, kOutlineGreen, 8) > 300; }, 10s, before.serial);
    EXPECT_GT(CountNear(after, kFirst, kOutlineGreen, 8), 300)
        << "the drawing does not show the form's colour";
    EXPECT_GE(obs_source_get_height(first), 60u);

    // OK with nothing changed in the source's settings (the form may have
    // saved the component's own): the room on air hears of it at once.
    std::ofstream(folder.Data() / "plugins" / "MirovanMusic" / "form-script.txt", std::ios::trunc)
        << "result 0\n";
    const std::size_t mark = session->LogSize();
    OpenForm(first);
    EXPECT_TRUE(session->WaitForLog("the settings of this start apply", 10s, mark))
        << "the form's OK did not reach the running room";
}

// The real form stays open (nobody closes it) while libobs shuts down: the
// module closes it as cancelled, the host thread ends with it, and libobs's
// shutdown ends. The scenario runs in a child process that ends right after
// the shutdown, as OBS's process does, while this process keeps the X server
// (the open form holds a connection to it) until the child is gone.
TEST(ObsModuleShutdown, EndsWithTheFormOpen)
{
    obs_headless::XvfbDisplay display;
    ASSERT_TRUE(display.Running());
    obs_test::PluginFolder folder{{{kRoom, kReplay}}};
    const auto scenario = [&] {
        setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
        setenv("MONO_CRASH_NOFILE", "1", 0);
        obs_headless::ObsSession session(320, 180);
        std::string error;
        if (!session.Started() || !session.LoadModule(folder.Library(), folder.Data().string(), &error))
            _exit(2);
        {
            const OBSDataAutoRelease settings = SongSettings("");
            const OBSSourceAutoRelease first(obs_source_create(kSourceId, "first", settings, nullptr));
            if (first.Get() == nullptr) _exit(3);
            OpenForm(first);
        }
        const auto formShown = [&] {
            const std::string command = "xwininfo -display " + display.Name() + " -root -tree 2>/dev/null";
            std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
            char line[512];
            while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr)
                if (std::strstr(line, "MirovanTV") != nullptr) return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!formShown()) {
            if (std::chrono::steady_clock::now() > deadline) _exit(4);
            session.WaitFor([](const Frame&) { return true; }, 1s, session.Latest().serial);
        }
        const auto started = std::chrono::steady_clock::now();
        session.Shutdown();
        const bool bounded = std::chrono::steady_clock::now() - started < 20s;
        // The form closed as cancelled, and the host thread ended with it.
        const bool closed = session.WaitForLog("the form is closed as cancelled", 1s);
        const bool left = session.WaitForLog("it is left to end alone", 0s);
        std::fflush(nullptr);
        _exit(!bounded ? 5 : !closed ? 6 : left ? 7 : formShown() ? 8 : 0);
    };
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0), "");
}

// The stand-in host's texture of the same line, from the same settings and
// the same chat: `mirovan-host run` in a copy of its folder. Empty on failure.
obs_headless::Frame StandInTexture(const std::filesystem::path& work, const std::string& data)
{
    namespace fs = std::filesystem;
    const fs::path host = work / "host";
    fs::copy(MIROVAN_HOST_ROOT, host, fs::copy_options::recursive);
    std::ofstream(host / "plugins" / "MirovanMusic" / "replay" / "obs.jsonl") << kReplay;
    std::ofstream(host / "line.xconfig") << "scene {\n    width : 1280\n    height : 120\n    sources {\n"
                                         << "        \"line\" {\n            class : \"MirovanTV点歌插件\"\n"
                                         << "            data {\n"
                                         << data << "            }\n        }\n    }\n}\n";
    const std::string command = "MIROVAN_TIME_SCALE=4 '" + (host / "mirovan-host").string() + "' run '" +
                                (host / "line.xconfig").string() + "' --seconds 3 --out '" +
                                (host / "out").string() + "' --every 1000 > '" + (host / "run.txt").string() +
                                "' 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return obs_headless::ReadPng((host / "out" / "texture-line.png").string());
}

// The first source's pixels in OBS are the stand-in host's texture of the
// same line: the module draws exactly what the plug-in renders (the glyphs
// of the playing line, CJK, on its opaque background).
TEST_F(ObsModule, TheFrameHoldsTheSameLineAsTheStandInHost)
{
    scene = OBSSceneAutoRelease(obs_scene_create("scene"));
    const std::string playing = R"("lyrics": false, "playing_info": true, "backgroundOpacity": 100)";
    AddSong("first", kFirst, SongSettings(playing));
    ShowScene();
    ASSERT_TRUE(session->WaitForLog("accepted, free, playing now", 20s));

    const Frame texture =
        StandInTexture(folder.Root(),
                       "                room_id : \"obs\"\n                order_price : 0\n"
                       "                playing_info : 1\n                lyrics : 0\n"
                       "                next_info : 0\n                order_info : 0\n"
                       "                free_play_mode : 0\n                backgroundOpacity : 100\n");
    ASSERT_FALSE(texture.Empty()) << "the stand-in host made no texture";
    const auto matches = [&](const Frame& f) {
        for (int y = 0; y < texture.height; ++y)
            for (int x = 0; x < texture.width; ++x) {
                const Rgba a = f.At(kFirst.x + x, kFirst.y + y), b = texture.At(x, y);
                if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2)
                    return false;
            }
        return true;
    };
    const Frame frame = session->WaitFor(matches, 20s);
    obs_headless::WritePng(frame, (folder.Root() / "same.png").string());
    EXPECT_TRUE(matches(frame)) << "OBS's frame differs from the stand-in host's texture";
    EXPECT_GT(texture.width, 300);
    EXPECT_GT(CountNear(texture, Box{0, 0, texture.width, texture.height}, kOrange, 8), 300);
}

TEST_F(ObsModule, SettingsChangedThroughObsReachTheDrawingAndTheComponent)
{
    BuildScene();
    ShowScene();
    const Frame before = WaitForLyricLine();
    const Box oldBounds = obs_headless::BoundsOfNear(before, kFirst, kOrange, 8);
    ASSERT_GT(oldBounds.width, 0);

    // Yellow (OBS's byte order 0xAABBGGRR), a larger font, the other room.
    obs_source_t* first = obs_get_source_by_name("first");
    ASSERT_NE(first, nullptr);
    const OBSDataAutoRelease change =
        Json("{\"color\": " + std::to_string(0xFF00FFFFu) + R"(, "fontSize": 60, "room_id": "obs2"})");
    obs_source_update(first, change);
    const Frame after = session->WaitFor(
        [](const Frame& f) {
            return CountNear(f, kFirst, kYellow, 8) > 200 && CountNear(f, kFirst, kOrange, 8) == 0;
        },
        10s, before.serial);
    obs_headless::WritePng(after, (folder.Root() / "changed.png").string());
    EXPECT_GT(CountNear(after, kFirst, kYellow, 8), 200) << "the new colour does not show";
    const Box newBounds = obs_headless::BoundsOfNear(after, kFirst, kYellow, 8);
    EXPECT_GT(newBounds.height, oldBounds.height + 8) << "the larger font does not show";
    // The other source keeps its own settings.
    EXPECT_GT(CountNear(after, kSecond, kOutlineGreen, 8), 100);

    // The component got the settings: the source is on air, so the room
    // changes at once, with nothing taken off the output.
    EXPECT_TRUE(session->WaitForLog("Song requests started for room obs2", 10s));
    obs_source_release(first);
}

// A new source's size follows its line: the rendered texture's, through
// every new line and font, with nothing drawn beyond it. A source from a
// collection saved before (a stored base size, no choice) keeps its box.
TEST_F(ObsModule, TheSizeFollowsTheLineAndAnOldCollectionKeepsItsBox)
{
    scene = OBSSceneAutoRelease(obs_scene_create("scene"));
    const std::string busy = R"("room_id": "busy", "order_price": 0, "free_play_mode": false)";
    AddSong("first", kFirst, Json("{" + busy + "}"));
    AddSong("second", kSecond, Json("{" + busy + R"(, "baseSizeCX": 446.0, "baseSizeCY": 40.0})"));
    const OBSSourceAutoRelease first(obs_get_source_by_name("first"));
    const OBSSourceAutoRelease second(obs_get_source_by_name("second"));
    {
        const OBSDataAutoRelease a(obs_source_get_settings(first)), b(obs_source_get_settings(second));
        EXPECT_TRUE(obs_data_get_bool(a, "followLine"));
        EXPECT_FALSE(obs_data_get_bool(b, "followLine")) << "the old collection's source lost its box";
    }
    ShowScene();
    // The hint first, at its own size.
    session->WaitFor([&](const Frame& f) { return CountNear(f, kFirst, kOrange, 8) > 200; }, 10s);
    const std::uint32_t hint = obs_source_get_width(first);
    ASSERT_GT(hint, 200u);
    // The whole line, three times as wide, and the reported size with it.
    const Frame wide = session->WaitFor(
        [&](const Frame& f) {
            return obs_source_get_width(first) > 3 * hint &&
                   obs_headless::BoundsOfNear(f, Box{0, 0, kWidth, kHeight}, kOrange, 8).width > 0;
        },
        20s);
    obs_headless::WritePng(wide, (folder.Root() / "wide.png").string());
    const std::uint32_t width = obs_source_get_width(first);
    EXPECT_GT(width, 3 * hint) << "the size did not follow the line";
    EXPECT_EQ(obs_source_get_width(second), 446u);
    EXPECT_EQ(obs_source_get_height(second), 40u);

    // A larger font: taller, and still nothing beyond the reported size.
    const std::uint32_t height = obs_source_get_height(first);
    obs_source_update(first, Json(R"({"fontSize": 64})"));
    const Frame larger = session->WaitFor(
        [&](const Frame& f) { return obs_source_get_height(first) > height + 15 && f.serial > wide.serial; },
        10s, wide.serial);
    EXPECT_GT(obs_source_get_height(first), height + 15);
    const Frame settled =
        session->WaitFor([&](const Frame& f) { return f.serial > larger.serial + 3; }, 5s, larger.serial);
    const Box drawn = obs_headless::BoundsOfNear(settled, Box{0, 0, kWidth, kSecond.y}, kOrange, 8);
    EXPECT_LE(drawn.x + drawn.width, kFirst.x + static_cast<int>(obs_source_get_width(first)));
    EXPECT_LE(drawn.y + drawn.height, kFirst.y + static_cast<int>(obs_source_get_height(first)));

    // Switched to the fixed box: the base size again.
    obs_source_update(first, Json(R"({"followLine": false})"));
    session->WaitFor([&](const Frame& f) { return obs_source_get_width(first) < width && f.serial > 0; }, 10s,
                     settled.serial);
    const OBSDataAutoRelease saved(obs_save_source(first));
    const OBSDataAutoRelease settings(obs_data_get_obj(saved, "settings"));
    EXPECT_GT(obs_data_get_double(settings, "baseSizeCX"), 200.0);
    EXPECT_EQ(obs_source_get_width(first),
              static_cast<std::uint32_t>(std::ceil(obs_data_get_double(settings, "baseSizeCX"))));
}

// The font object of the dialog's font picker and the keys font, fontSize,
// bold, italic agree both ways: a key set from outside is what the dialog
// shows once opened (and opening it changes nothing), a font object set from
// outside or by the picker sets the keys.
TEST_F(ObsModule, TheFontPickerAndTheFontKeysAgree)
{
    scene = OBSSceneAutoRelease(obs_scene_create("scene"));
    AddSong("first", kFirst, SongSettings(""));
    const OBSSourceAutoRelease first(obs_get_source_by_name("first"));
    ShowScene();
    session->WaitFor([&](const Frame& f) { return CountNear(f, kFirst, kOrange, 8) > 200; }, 10s);
    const std::uint32_t before = obs_source_get_height(first);

    const auto fontOf = [&](const char* field) {
        const OBSDataAutoRelease settings(obs_source_get_settings(first));
        const OBSDataAutoRelease font(obs_data_get_obj(settings, "obs_font"));
        return font.Get() != nullptr ? obs_data_get_int(font, field) : -1;
    };
    const auto keyOf = [&](const char* key) {
        const OBSDataAutoRelease settings(obs_source_get_settings(first));
        return obs_data_get_int(settings, key);
    };
    // Opening the dialog: OBS makes its properties and calls every
    // property's modified callback with the source's settings.
    const auto openDialog = [&] { obs_properties_destroy(obs_source_properties(first)); };
    const auto waitFor = [&](const auto& condition) {
        session->WaitFor([&](const Frame&) { return condition(); }, 10s, session->Latest().serial);
        return condition();
    };

    // fontSize from outside (obs-websocket), the dialog opened at once and
    // again after the update: 80 stays, and the font object shows it.
    obs_source_update(first, Json(R"({"fontSize": 80, "bold": true})"));
    openDialog();
    EXPECT_EQ(keyOf("fontSize"), 80);
    EXPECT_TRUE(waitFor([&] { return obs_source_get_height(first) > before + 30; })) << "80 px never showed";
    openDialog();
    EXPECT_EQ(keyOf("fontSize"), 80) << "opening the dialog undid the outside font size";
    {
        const OBSDataAutoRelease settings(obs_source_get_settings(first));
        EXPECT_TRUE(obs_data_get_bool(settings, "bold"));
    }
    EXPECT_EQ(fontOf("size"), 80) << "the dialog's font shows another size";
    EXPECT_EQ(fontOf("flags") & 1, 1) << "the dialog's font is not bold";

    // A font object from outside sets the keys.
    obs_source_update(first, Json(R"({"obs_font": {"face": "DejaVu Sans", "size": 30, "flags": 2}})"));
    EXPECT_TRUE(waitFor([&] { return keyOf("fontSize") == 30; })) << "the outside font object was not taken";
    {
        const OBSDataAutoRelease settings(obs_source_get_settings(first));
        EXPECT_STREQ(obs_data_get_string(settings, "font"), "DejaVu Sans");
        EXPECT_TRUE(obs_data_get_bool(settings, "italic"));
        EXPECT_FALSE(obs_data_get_bool(settings, "bold"));
    }
    openDialog();
    EXPECT_EQ(keyOf("fontSize"), 30);

    // The picker: it sets a new font object in the dialog's settings, then
    // calls the property's modified callback.
    {
        const OBSDataAutoRelease settings(obs_source_get_settings(first));
        const OBSDataAutoRelease picked = Json(R"({"face": "DejaVu Serif", "size": 52, "flags": 1})");
        obs_data_set_obj(settings, "obs_font", picked);
        obs_properties_t* properties = obs_source_properties(first);
        obs_property_t* font = obs_properties_get(properties, "obs_font");
        ASSERT_NE(font, nullptr);
        obs_property_modified(font, settings);
        obs_properties_destroy(properties);
        EXPECT_EQ(obs_data_get_int(settings, "fontSize"), 52);
        EXPECT_STREQ(obs_data_get_string(settings, "font"), "DejaVu Serif");
        EXPECT_TRUE(obs_data_get_bool(settings, "bold"));
    }
}

// Counts the log lines from `mark` on that hold `text`.
std::size_t CountLog(obs_headless::ObsSession& session, const std::string& text, std::size_t mark)
{
    const std::vector<std::string> lines = session.LogLines();
    std::size_t count = 0;
    for (std::size_t i = mark; i < lines.size(); ++i) count += lines[i].find(text) != std::string::npos;
    return count;
}

// The level of the first log line that holds `text`; -1 when there is none.
int LevelOf(obs_headless::ObsSession& session, const std::string& text)
{
    const std::vector<std::string> lines = session.LogLines();
    const std::vector<int> levels = session.LogLevels();
    for (std::size_t i = 0; i < lines.size() && i < levels.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return levels[i];
    return -1;
}

// An evening's scenes: "one" holds the first source, "two" the first and
// the second. Ten switches each way, by cut and by fade, and one of two
// sources hidden and shown again: the room starts once and never stops, the
// line keeps showing, and the chat's later request is accepted.
TEST_F(ObsModule, TheRoomRunsThroughSceneSwitchesAndTransitions)
{
    std::string error;
    ASSERT_TRUE(session->LoadModule(kTransitionsModule, kTransitionsData, &error)) << error;
    const std::string evening = R"("room_id": "evening")";
    const OBSSceneAutoRelease one(obs_scene_create("one"));
    const OBSSceneAutoRelease two(obs_scene_create("two"));
    scene = OBSSceneAutoRelease(obs_scene_get_ref(one));
    AddSong("first", kFirst, SongSettings(evening));
    scene = OBSSceneAutoRelease(obs_scene_get_ref(two));
    {
        const OBSSourceAutoRelease first(obs_get_source_by_name("first"));
        obs_sceneitem_t* item = obs_scene_add(two, first);
        const vec2 position{{{static_cast<float>(kFirst.x), static_cast<float>(kFirst.y)}}};
        obs_sceneitem_set_pos(item, &position);
    }
    AddSong("second", kSecond, SongSettings(evening));
    scene = nullptr;

    const OBSSourceAutoRelease fade(obs_source_create_private("fade_transition", "fade", nullptr));
    ASSERT_NE(fade.Get(), nullptr);
    obs_transition_set(fade, obs_scene_get_source(one));
    obs_set_output_source(0, fade);
    ASSERT_TRUE(session->WaitForLog("Song requests started for room evening", 20s));
    ASSERT_TRUE(session->WaitForLog("Request by 小鱼", 20s));
    const std::size_t mark = session->LogSize();

    obs_source_t* scenes[] = {obs_scene_get_source(two), obs_scene_get_source(one)};
    for (int i = 0; i < 20; ++i) {
        obs_source_t* next = scenes[i % 2];
        if (i % 4 < 2) {
            obs_transition_set(fade, next);  // a cut
        } else {
            obs_transition_start(fade, OBS_TRANSITION_MODE_AUTO, 200, next);
        }
        const std::uint64_t serial = session->Latest().serial;
        session->WaitFor([&](const Frame& f) { return f.serial > serial + 8; }, 2s, serial);
    }
    // Now on "two": its first source hidden and shown again.
    obs_sceneitem_t* hidden = obs_scene_find_source(two, "first");
    ASSERT_NE(hidden, nullptr);
    obs_sceneitem_set_visible(hidden, false);
    session->WaitFor([](const Frame& f) { return CountNear(f, kFirst, kOrange, 8) == 0; }, 5s,
                     session->Latest().serial);
    obs_sceneitem_set_visible(hidden, true);

    // The replay's second request comes 9 s into the room, while or soon
    // after the scenes change; a room started again would not reach it.
    EXPECT_TRUE(session->WaitForLog("Request by 阿杰", 30s)) << "the later request was not taken";
    EXPECT_EQ(CountLog(*session, "Request by 阿杰 for 夜航", 0), 1u);
    EXPECT_EQ(CountLog(*session, "accepted", 0), 2u) << "the requests were not both accepted";
    EXPECT_EQ(CountLog(*session, "Song requests stopped", mark), 0u) << "a switch stopped the room";
    // The chat's decisions at debug level, the room's start at info.
    EXPECT_EQ(LevelOf(*session, "Request by 阿杰"), LOG_DEBUG);
    EXPECT_EQ(LevelOf(*session, "Song requests started for room evening"), LOG_INFO);
    EXPECT_EQ(CountLog(*session, "Song requests started", mark), 0u) << "a switch restarted the room";
    const Frame shown =
        session->WaitFor([](const Frame& f) { return CountNear(f, kFirst, kOrange, 8) > 200; }, 10s);
    obs_headless::WritePng(shown, (folder.Root() / "evening.png").string());
    EXPECT_GT(CountNear(shown, kFirst, kOrange, 8), 200) << "the line went blank";

    // Off the air, the last source leaving: the room stops.
    obs_set_output_source(0, nullptr);
    EXPECT_TRUE(session->WaitForLog("Song requests stopped", 10s, mark));
}

TEST_F(ObsModule, ASavedSceneLoadsAgainWithTheSamePixels)
{
    BuildScene();
    ShowScene();
    const Frame shown = WaitForLyricLine();
    // The lyric line holds for a while; the comparison waits for it again.
    const OBSDataArrayAutoRelease saved(obs_save_sources());
    const OBSDataAutoRelease collection(obs_data_create());
    obs_data_set_array(collection, "sources", saved);
    const std::string file = (folder.Root() / "collection.json").string();
    ASSERT_TRUE(obs_data_save_json(collection, file.c_str()));

    // The collection holds the settings under the plug-in's keys, and the
    // base size measured for the new sources.
    const OBSDataAutoRelease reread(obs_data_create_from_json_file(file.c_str()));
    const OBSDataArrayAutoRelease sources(obs_data_get_array(reread, "sources"));
    bool foundFirst = false;
    for (std::size_t i = 0; i < obs_data_array_count(sources); ++i) {
        const OBSDataAutoRelease source(obs_data_array_item(sources, i));
        if (std::string(obs_data_get_string(source, "name")) != "first") continue;
        foundFirst = true;
        const OBSDataAutoRelease settings(obs_data_get_obj(source, "settings"));
        EXPECT_STREQ(obs_data_get_string(settings, "room_id"), "obs");
        EXPECT_EQ(obs_data_get_int(settings, "backgroundOpacity"), 100);
        EXPECT_GT(obs_data_get_double(settings, "baseSizeCX"), 100.0);
        EXPECT_GE(obs_data_get_double(settings, "baseSizeCY"), 40.0);
    }
    EXPECT_TRUE(foundFirst);

    // Everything goes; the frame empties.
    obs_set_output_source(0, nullptr);
    scene = nullptr;
    session->WaitFor([](const Frame& f) { return CountNear(f, kFirst, kOrange, 8) == 0; }, 10s, shown.serial);
    ASSERT_EQ(obs_get_source_by_name("first"), nullptr) << "the first source outlived its scene";

    // Loaded again from the file: the same picture, once the component
    // has come back to the same line.
    // As the frontend does, the loaded sources are held while the scene is used.
    std::vector<OBSSource> kept;
    obs_load_sources(
        sources,
        [](void* param, obs_source_t* source) {
            static_cast<std::vector<OBSSource>*>(param)->emplace_back(source);
        },
        &kept);
    const OBSSourceAutoRelease loaded(obs_get_source_by_name("scene"));
    ASSERT_NE(loaded.Get(), nullptr);
    obs_set_output_source(0, loaded);
    const Frame again = session->WaitFor(
        [&](const Frame& f) {
            return obs_headless::SamePixels(shown, f, Box{0, 0, kWidth, kHeight}, 2);
        },
        20s);
    obs_headless::WritePng(again, (folder.Root() / "reloaded.png").string());
    EXPECT_TRUE(obs_headless::SamePixels(shown, again, Box{0, 0, kWidth, kHeight}, 2));
    obs_set_output_source(0, nullptr);
    kept.clear();
}

// The component sends a line many times a second; the sources go while it
// does, then libobs shuts down and unloads the module: nothing crashes or
// hangs, and libobs's own allocations are all given back.
TEST_F(ObsModule, SourcesGoAndTheModuleUnloadsWhileTheComponentSends)
{
    // The free list plays round and round, its lyrics sung 2000 times too fast.
    setenv("MIROVAN_TIME_SCALE", "2000", 1);
    BuildScene(R"("free_play_mode": true, "free_list": "晴天|夜航|海边的风|小城的灯", "lyrics": true)");
    ShowScene();
    ASSERT_TRUE(session->WaitForLog("Song requests started for room obs", 20s));
    const Frame first =
        session->WaitFor([](const Frame& f) { return CountNear(f, kFirst, kOrange, 8) > 200; }, 20s);
    // The line keeps changing.
    const Frame changed = session->WaitFor(
        [&](const Frame& f) { return !obs_headless::SamePixels(first, f, kFirst, 8); }, 10s, first.serial);
    ASSERT_FALSE(obs_headless::SamePixels(first, changed, kFirst, 8)) << "the component is not sending";

    // One source leaves the scene while the other stays on the output.
    obs_source_t* second = obs_get_source_by_name("second");
    ASSERT_NE(second, nullptr);
    obs_sceneitem_t* item = obs_scene_find_source(scene, "second");
    ASSERT_NE(item, nullptr);
    obs_sceneitem_remove(item);
    obs_source_release(second);
    const std::uint64_t serial = session->Latest().serial;
    session->WaitFor([](const Frame& f) { return CountNear(f, kSecond, kOutlineGreen, 8) == 0; }, 10s,
                     serial);

    // The frontend's way out: the output cleared, the scene let go, shut down.
    obs_set_output_source(0, nullptr);
    scene = nullptr;
    const auto started = std::chrono::steady_clock::now();
    session->Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_EQ(bnum_allocs(), 0) << "libobs memory still held after shutdown";
}

}  // namespace
