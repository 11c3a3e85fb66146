// `mirovan-host run` end to end, with the real plug-in, runtime and component.
#include <gtest/gtest.h>

#include <memory>

#include "gfx/drawing_port.h"
#include "host/obsapi.h"
#include "platform/obsapi/xconfig.h"
#include "source/texture_rules.h"
#include "tests/hostapp/host_process.h"
#include "tests/hostapp/png_file.h"
#include "tests/hostapp/test_scene.h"

namespace hosttest {
namespace {

// The size of the texture the source renders for `text` with the test
// ticker's font: measured as the source measures, sized by the source's rule.
texture_rules::ImageSize ExpectedTextureSize(const std::u16string& text)
{
    gfx::Port& port = gfx::DefaultPort();
    LOGFONTW description = {};
    description.lfHeight = kFontSize;
    description.lfWeight = FW_BOLD;
    description.lfQuality = ANTIALIASED_QUALITY;
    const std::u16string face = u"黑体";
    face.copy(reinterpret_cast<char16_t*>(description.lfFaceName), face.size());
    const std::unique_ptr<gfx::GdiFont> gdiFont = port.CreateGdiFont(description);
    const std::unique_ptr<gfx::Font> font = gdiFont ? port.CreateFontFromGdiFont(*gdiFont) : nullptr;
    const std::unique_ptr<gfx::StringFormat> format = port.CreateStringFormat();
    const std::unique_ptr<gfx::Graphics> measuring = port.CreateMeasuringGraphics();
    if (!font || !format || !measuring) return {};
    format->SetFlags(gfx::StringFormatFlagsNoFitBlackBox | gfx::StringFormatFlagsMeasureTrailingSpaces);
    format->SetTrimming(gfx::StringTrimmingWord);
    measuring->SetTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    gfx::RectF box;
    if (measuring->MeasureString(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()),
                                 font.get(), gfx::RectF{}, format.get(), &box) != gfx::Ok) {
        return {};
    }
    return texture_rules::FitImageSize(box, kFontSize);
}

class HostRunTest : public ::testing::Test {
protected:
    void SetUp() override { WriteTestRoom(host.ComponentFolder()); }

    HostRun RunScene(const std::string& sceneText, std::vector<std::string> extra = {})
    {
        WriteText(scene, sceneText);
        std::vector<std::string> args = {"run",   scene.string(), "--seconds", "2",
                                         "--fps", "10",           "--out",     out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return host.Run(args);
    }

    HostFolder host{HostFolder::Contents::WithPlugin};
    std::filesystem::path scene = host.Path() / "test.xconfig";
    std::filesystem::path out = host.Path() / "out";
};

TEST_F(HostRunTest, TextureHoldsTheComponentsLine)
{
    const HostRun run = RunScene(TestScene());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("rendered 20 frames of 640 x 360"), std::string::npos) << run.out;

    const PngPicture texture = ReadPng((out / "texture-点歌台.png").string());
    ASSERT_FALSE(texture.Empty());
    // The size of exactly this line in this font: neither the hint nor the
    // idle line, nor a line that lost or gained characters.
    const texture_rules::ImageSize expected = ExpectedTextureSize(kExpectedLine);
    ASSERT_GT(expected.width, 32);
    EXPECT_EQ(texture.width, expected.width);
    EXPECT_EQ(texture.height, expected.height);

    // Background: the colour at 80 % (alpha 204) wherever there is no ink;
    // ink: the text colour, opaque, inside the glyphs.
    const std::uint32_t background = Premultiplied((kBackgroundColor & 0xFFFFFFu) | (204u << 24));
    const std::uint32_t ink = Premultiplied(kTextColor);
    size_t backgroundPixels = 0;
    size_t inkPixels = 0;
    int firstBackgroundX = -1;
    int firstBackgroundY = -1;
    for (int y = 0; y < texture.height; ++y) {
        for (int x = 0; x < texture.width; ++x) {
            const std::uint32_t p = texture.At(x, y);
            if (CloseColor(p, background, 1)) {
                ++backgroundPixels;
                if (firstBackgroundX < 0) firstBackgroundX = x, firstBackgroundY = y;
            }
            if (CloseColor(p, ink, 1)) ++inkPixels;
        }
    }
    const size_t all = texture.pixels.size();
    EXPECT_GT(backgroundPixels, all / 3) << "background pixels";
    EXPECT_GT(inkPixels, all / 50) << "text pixels";

    // The last frame shows the texture at the source's place, over the black
    // frame: the background blended at 204 / 255.
    const PngPicture frame = ReadPng((out / "frame-000020.png").string());
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 360);
    ASSERT_GE(firstBackgroundX, 0);
    const std::uint32_t blended = 0xFF000000u | (((0x10u * 204 + 127) / 255) << 16) |
                                  (((0x20u * 204 + 127) / 255) << 8) | ((0x30u * 204 + 127) / 255);
    EXPECT_TRUE(CloseColor(frame.At(static_cast<int>(kTickerX) + firstBackgroundX,
                                    static_cast<int>(kTickerY) + firstBackgroundY),
                           blended, 2));
    EXPECT_EQ(frame.At(5, 5), 0xFF000000u) << "outside the source the frame is the black backdrop";
}

TEST_F(HostRunTest, WritesEveryKthFrame)
{
    const HostRun run = RunScene(TestScene(), {"--every", "7"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0) frames.push_back(name);
    }
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<std::string>{"frame-000007.png", "frame-000014.png"}));
}

TEST_F(HostRunTest, SceneFileComesBackWithOnlyTheRunsChanges)
{
    const std::string original = TestScene("无设置");
    // The test scene is in the file's own layout: parsing and writing it
    // gives the same bytes.
    XConfig parsed;
    ASSERT_TRUE(parsed.Parse(original));
    ASSERT_EQ(parsed.Serialize(), original);

    const HostRun run = RunScene(original);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The one change: the source without settings got its "data" element.
    XElement* second = parsed.GetRootElement()
                           ->GetElement(TEXT("scene"))
                           ->GetElement(TEXT("sources"))
                           ->GetElement(reinterpret_cast<const WCHAR*>(u"无设置"));
    ASSERT_NE(second, nullptr);
    second->CreateElement(TEXT("data"));
    EXPECT_EQ(ReadText(scene), parsed.Serialize());
}

// What the user wrote stays: comments, blank lines, the byte-order mark, CRLF
// and the numbers as they were written.
TEST_F(HostRunTest, SceneFileKeepsCommentsLineEndsAndNumbers)
{
    std::string lf = TestScene();
    lf.insert(0, "# the stream's scene\n\n");
    lf.insert(lf.find("    width"), "    # frame size\n");
    lf.insert(lf.find("    sources {"), "    backdropTop : 4294967295   # opaque white, unsigned\n");
    lf.insert(lf.find("            x : 100.0"), "            odd : 99999999999\n            half : 1.50\n");
    lf += "# end\n";
    std::string crlf = "\xEF\xBB\xBF";
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& original : {lf, crlf}) {
        const HostRun run = RunScene(original);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadText(scene), original);
    }
}

TEST_F(HostRunTest, SceneFileThatCantBeWrittenIsSaidOnceAndNotSaved)
{
    // A folder where the new file would go: the save fails, whoever runs it.
    std::filesystem::create_directories(scene.string() + ".new");
    const HostRun run = RunScene(TestScene());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out.find("saved"), std::string::npos) << run.out;
    const std::string said =
        "mirovan-host: the scene file was not saved: can't write " + scene.string() + ": ";
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not saved"), run.err.rfind("not saved")) << "said once: " << run.err;
    EXPECT_EQ(ReadText(scene), TestScene());
}

TEST_F(HostRunTest, BoxWithoutBaseSizeIsWarnedOfOnce)
{
    std::string text = TestScene();
    const std::string base = "                baseSizeCX : 400.0\n                baseSizeCY : 40.0\n";
    ASSERT_NE(text.find(base), std::string::npos);
    text.erase(text.find(base), base.size());
    const HostRun run = RunScene(text);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string warning =
        "source \"点歌台\" has a box of 400 x 40 but no base size (baseSizeCX, baseSizeCY in its data), so "
        "it is "
        "drawn stretched from 32 x 32; configure it once to measure its base size: mirovan-host configure " +
        scene.string() + " \"点歌台\"";
    EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no base size"), run.err.rfind("no base size")) << run.err;
    const std::string log = ReadText(host.Path() / "mirovan-host.log");
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    // With its base size, no warning.
    EXPECT_EQ(RunScene(TestScene()).err.find("no base size"), std::string::npos);
}

TEST_F(HostRunTest, LogHoldsTheHostsAndTheComponentsLines)
{
    const std::filesystem::path log = host.Path() / "elsewhere.log";
    const HostRun run = RunScene(TestScene(), {"--log", log.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(host.Path() / "mirovan-host.log")) << "--log names the file";
    const std::string text = ReadText(log);
    for (const char* line : {
             "mirovan-host: loading plug-in MirovanMusic.so (MirovanTV点歌插件: MirovanTV点歌)",
             "mirovan-host: created source \"点歌台\" at 100, 200 size 400 x 40",
             "MirovanMusicBLL: Song requests started for room 777: 10 songs, 1 chat lines",
             "MirovanMusicBLL: Now playing 星河长路 - 苏晚, requested by 测试员.",
             "MirovanMusicBLL: Request by 测试员 for 星河长路 - 苏晚 accepted, free, playing now.",
             "MirovanMusicBLL: Song requests stopped.",
             "mirovan-host: run finished",
             "mirovan-host: unloading plug-in MirovanTV点歌插件",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nlog:\n" << text;
    }
    // In order: started before the request, stopped after it.
    EXPECT_LT(text.find("Song requests started"), text.find("Request by 测试员"));
    EXPECT_LT(text.find("Request by 测试员"), text.find("Song requests stopped"));
}

TEST_F(HostRunTest, RoomWithoutChatSaysSoOnTheLine)
{
    std::string sceneText = TestScene();
    sceneText.replace(sceneText.find("\"777\""), 5, "\"778\"");
    const HostRun run = RunScene(sceneText);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadText(host.Path() / "mirovan-host.log");
    EXPECT_NE(log.find("Song requests not started: there is no chat for room 778"), std::string::npos) << log;
    EXPECT_FALSE(ReadPng((out / "texture-点歌台.png").string()).Empty());
}

// Views end to end: the component sends the line and its views, and each
// source shows what its `view` names: the line, the playing song (the same
// text as this room's line), the lyrics as a block of two lines.
TEST_F(HostRunTest, EachSourceShowsItsView)
{
    WriteText(host.ComponentFolder() / "songs.json",
              "{\"songs\": [{\"title\": \"星河长路\", \"artist\": \"测试\", \"length\": 200, \"lyrics\": "
              "[{\"t\": 0, \"text\": \"第一句歌词\"}, {\"t\": 100, \"text\": \"第二句\"}]}]}\n");
    // The ticker's source block once more under another name, with a view.
    const std::string ticker = TestScene();
    const size_t begin = ticker.find("        \"点歌台\" {");
    const size_t end = ticker.rfind("    }\n}");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string block = ticker.substr(begin, end - begin);
    const auto withView = [&block](const std::string& name, const std::string& view) {
        std::string b = block;
        b.replace(b.find("点歌台"), std::string("点歌台").size(), name);
        b.insert(b.find("data {\n") + 7, "                view : \"" + view + "\"\n");
        return b;
    };
    std::string sceneText = ticker;
    sceneText.insert(end, withView("正在播放", "nowplaying") + withView("歌词", "lyrics"));
    const HostRun run = RunScene(sceneText);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const texture_rules::ImageSize line = ExpectedTextureSize(kExpectedLine);
    const texture_rules::ImageSize lyrics = ExpectedTextureSize(u"第一句歌词\n第二句");
    ASSERT_GT(line.width, 32);
    ASSERT_GT(lyrics.height, line.height * 3 / 2) << "two lines make one taller block";
    const struct {
        const char* source;
        texture_rules::ImageSize expected;
    } shown[] = {{"点歌台", line}, {"正在播放", line}, {"歌词", lyrics}};
    for (const auto& s : shown) {
        SCOPED_TRACE(s.source);
        const PngPicture texture = ReadPng((out / ("texture-" + std::string(s.source) + ".png")).string());
        ASSERT_FALSE(texture.Empty());
        EXPECT_EQ(texture.width, s.expected.width);
        EXPECT_EQ(texture.height, s.expected.height);
    }
}

// Names in every script reach the texture: the component encodes in the ANSI
// code page the host's Win32 layer reports (UTF-8 by default), the plug-in
// decodes with it, and the colour emoji is drawn in colour. Under GBK the
// same chat loses the Korean name and the emoji to "?".
TEST_F(HostRunTest, NamesInEveryScriptShowUnderTheDefaultCodePage)
{
    WriteText(host.ComponentFolder() / "songs.json",
              "{\"songs\": [{\"title\": \"夜に駆ける\", \"artist\": \"유나\", \"length\": 200}]}\n");
    WriteText(host.ComponentFolder() / "replay" / "779.jsonl",
              "{\"t\": 0, \"user\": \"김민수🍓\", \"message\": \"点歌 夜に駆ける\"}\n");
    std::string sceneText = TestScene();
    sceneText.replace(sceneText.find("\"777\""), 5, "\"779\"");
    const std::u16string line = u"【正在播放】《夜に駆ける》· 김민수🍓点播";
    const texture_rules::ImageSize exact = ExpectedTextureSize(line);
    ASSERT_GT(exact.width, 32);

    for (const char* codePage : {"", "936"}) {
        SCOPED_TRACE(std::string("MIROVAN_ACP=") + codePage);
        std::filesystem::remove_all(out);
        WriteText(scene, sceneText);
        const HostRun run =
            host.Run({"run", scene.string(), "--seconds", "2", "--fps", "10", "--out", out.string()},
                     {std::string("MIROVAN_ACP=") + codePage});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const PngPicture texture = ReadPng((out / "texture-点歌台.png").string());
        ASSERT_FALSE(texture.Empty());
        // The strawberry's red: the text is light blue on dark blue.
        size_t red = 0;
        for (const std::uint32_t p : texture.pixels) {
            const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a > 200 && r > 150 && g < 90 && b < 90) ++red;
        }
        if (*codePage == '\0') {
            EXPECT_EQ(texture.width, exact.width);
            EXPECT_EQ(texture.height, exact.height);
            EXPECT_GT(red, 40u) << "the emoji in colour";
        } else {
            EXPECT_NE(texture.width, exact.width);
            EXPECT_EQ(red, 0u);
        }
    }
}

}  // namespace
}  // namespace hosttest
