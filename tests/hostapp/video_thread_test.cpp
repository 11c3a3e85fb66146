// The video thread with sources that render on it while the UI thread pumps
// messages: frames, the copies of the last texture, and the hand-over
// between the threads (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "hostapp/message_pump.h"
#include "hostapp/png_writer.h"
#include "hostapp/video_thread.h"
#include "platform/obsapi/software_graphics.h"
#include "tests/hostapp/png_file.h"

namespace {

// A source that renders a solid texture of a new colour on every call, and
// makes a texture of a new size every third call (the old one deleted).
class CountingSource : public ImageSource {
public:
    explicit CountingSource(DWORD base) : base(base) {}
    ~CountingSource() override { delete texture; }

    void ApplyPendingChanges() override
    {
        ++renders;
        // Integer division makes the width step up at calls 3, 6 and 9: 8 for calls 1 and 2, 10
        // for 3 to 5, 12 for 6 to 8, then 14.
        const UINT w = 8 + 2 * (renders / 3);
        // Adding the call number changes the low byte of the colour, so a pixel tells which call
        // made it: call 10 on base 0xFF102000 gives 0xFF10200A.
        pixels.assign(static_cast<size_t>(w) * height, base + renders);
        // A texture is updated in place while its width still fits; a new width needs a new
        // texture. Both paths thus get exercised within a few frames.
        if (texture == nullptr || texture->Width() != w) {
            delete texture;
            texture = GS->CreateTexture(w, height, GS_BGRA, pixels.data(), false, false);
        } else {
            texture->SetImage(pixels.data(), GS_IMAGEFORMAT_BGRA, w * 4);
        }
    }
    void Draw(const Vect2& pos, const Vect2& size) override
    {
        if (texture) GS->DrawSprite(texture, 0xFFFFFFFF, pos.x, pos.y, pos.x + size.x, pos.y + size.y);
    }
    // Stays 8 x 4 while the texture grows, so the base size and the texture's size differ from
    // call 3 on.
    Vect2 GetBaseSize() const override { return {8.0f, static_cast<float>(height)}; }

    static constexpr UINT height = 4;
    DWORD base;
    UINT renders = 0;
    std::vector<DWORD> pixels;  // the last pixels handed to the host
    Texture* texture = nullptr;
};

// A source that never has a texture.
class EmptySource : public ImageSource {
public:
    void Draw(const Vect2&, const Vect2&) override {}
    Vect2 GetBaseSize() const override { return {32.0f, 32.0f}; }
};

// Owns the graphics system and the sources that the tests hand to a video thread. The tests join
// that thread before they read the sources' plain fields, which have no lock of their own.
class VideoThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(graphics.ResizeFrame(64, 32));
        // The system that was installed before is kept so that TearDown can put it back.
        previous = InstallGraphics(&graphics);
    }
    void TearDown() override
    {
        InstallGraphics(previous);
        std::error_code ec;
        // The error_code overload doesn't throw, and a test that never created the folder passes
        // through here without trouble.
        std::filesystem::remove_all(out, ec);
    }

    // The boxes don't overlap: a covers x 0 to 15 and y 0 to 7, b covers x 32 to 39 and y 16 to
    // 19. The entries point at the fixture's members and don't own them.
    std::vector<RenderedSource> Sources()
    {
        std::vector<RenderedSource> live(3);
        live[0].name = u"a";
        live[0].source = &a;
        live[0].pos = {0.0f, 0.0f};
        live[0].size = {16.0f, 8.0f};
        live[1].name = u"b";
        live[1].source = &b;
        live[1].pos = {32.0f, 16.0f};
        live[1].size = {8.0f, 4.0f};
        live[2].name = u"empty";
        live[2].source = &empty;
        return live;
    }

    // Declared before the sources because members are destroyed in reverse order: the sources
    // delete their textures while the graphics system still exists.
    SoftwareGraphics graphics;
    GraphicsSystem* previous = nullptr;
    CountingSource a{0xFF102000u};
    CountingSource b{0x80003000u};
    EmptySource empty;
    // The test's name is part of the path, so the tests of this fixture don't share a folder.
    std::filesystem::path out =
        std::filesystem::temp_directory_path() /
        ("mirovan-video-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(VideoThreadTest, RendersEveryFrameAndKeepsTheLastPixels)
{
    std::vector<RenderedSource> live = Sources();
    VideoPlan plan;
    plan.fps = 240.0;
    plan.frames = 10;
    VideoThread video(graphics, live, nullptr, plan);
    video.Start();
    PumpMessagesUntil([&video] { return video.Finished(); });
    // The checks below read `live` and the sources without locks, which is sound once the thread
    // has ended.
    video.Join();
    EXPECT_TRUE(video.Error().empty()) << video.Error();
    EXPECT_EQ(video.FramesRendered(), 10);
    EXPECT_EQ(video.FramesWritten(), 0);
    EXPECT_EQ(a.renders, 10u);
    EXPECT_EQ(b.renders, 10u);
    // Exactly the pixels each source last handed over, through the size
    // changes (the texture of the last size was made at render 9).
    for (const CountingSource* s : {&a, &b}) {
        const RenderedSource& r = live[s == &a ? 0 : 1];
        // 10 / 3 is 3, so the width is 14; with height 4 that makes 56 pixels, or 224 bytes in the
        // copy.
        ASSERT_EQ(r.lastTexture.width, 8u + 2 * (10 / 3));
        ASSERT_EQ(r.lastTexture.height, CountingSource::height);
        ASSERT_EQ(r.lastTexture.pixels.size(), s->pixels.size() * 4);
        EXPECT_EQ(std::memcmp(r.lastTexture.pixels.data(), s->pixels.data(), r.lastTexture.pixels.size()), 0);
    }
    EXPECT_TRUE(live[2].lastTexture.Empty()) << "a source that draws nothing has no texture";
    // The frame: a's texture opaque at its box, black elsewhere.
    EXPECT_EQ(graphics.FramePixel(2, 2), a.base + 10);
    // This point is right of a's box, which ends at x = 16, and above b's, which starts at y = 16.
    EXPECT_EQ(graphics.FramePixel(20, 2), 0xFF000000u);
}

TEST_F(VideoThreadTest, WritesEveryKthFrameOverTheBackdrop)
{
    // The thread doesn't create the output folder; the next test relies on that.
    std::filesystem::create_directories(out);
    std::vector<RenderedSource> live = Sources();
    const std::vector<DWORD> column(32, 0xFF204060u);
    // One column as tall as the frame, so it has to be stretched across all 64 pixels of width. It
    // is declared before the thread object and therefore outlives it.
    std::unique_ptr<Texture> backdrop(graphics.CreateTexture(1, 32, GS_BGRA, column.data(), false, false));
    VideoPlan plan;
    plan.fps = 240.0;
    // With `every` at 3, frames 3 and 6 are written. Frame 7 is the last one but no multiple of 3,
    // so it leaves no file.
    plan.frames = 7;
    plan.outDir = out;
    plan.every = 3;
    VideoThread video(graphics, live, backdrop.get(), plan);
    video.Start();
    PumpMessagesUntil([&video] { return video.Finished(); });
    video.Join();
    EXPECT_EQ(video.FramesWritten(), 2);
    EXPECT_TRUE(std::filesystem::exists(out / "frame-000003.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "frame-000006.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "frame-000007.png"));
    const hosttest::PngPicture frame = hosttest::ReadPng((out / "frame-000006.png").string());
    // At() doesn't check its range, and an unreadable file gives a width of 0, so the test must
    // stop here in that case.
    ASSERT_EQ(frame.width, 64);
    EXPECT_EQ(frame.At(60, 2), 0xFF204060u) << "the backdrop";
    // Source a is opaque, so premultiplying changes nothing and the pixel is exactly 0xFF102006.
    EXPECT_EQ(frame.At(2, 2), a.base + 6) << "source a at frame 6";
}

TEST_F(VideoThreadTest, StopsOnAFrameThatCannotBeWritten)
{
    std::vector<RenderedSource> live = Sources();
    VideoPlan plan;
    plan.fps = 240.0;
    plan.frames = 5;
    // Neither this folder nor its parent exists, so the write of the first frame fails. That frame
    // already counts as rendered, hence 1 rendered and 0 written, and Finished() must turn true
    // after an error too.
    plan.outDir = out / "missing-folder";
    VideoThread video(graphics, live, nullptr, plan);
    video.Start();
    PumpMessagesUntil([&video] { return video.Finished(); });
    video.Join();
    EXPECT_EQ(video.FramesRendered(), 1);
    EXPECT_EQ(video.FramesWritten(), 0);
    EXPECT_NE(video.Error().find("can't write"), std::string::npos) << video.Error();
}

TEST(PngWriterTest, WritesStraightAlphaPixels)
{
    // Opaque, half, faint and transparent pixels.
    const DWORD pixels[4] = {0xFF123456u, 0x80FF8000u, 0x0A40C0FFu, 0x00FFFFFFu};
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "mirovan-png-writer-test.png";
    std::string error;
    ASSERT_TRUE(WritePng(file, 2, 2, reinterpret_cast<const BYTE*>(pixels), &error)) << error;
    const hosttest::PngPicture read = hosttest::ReadPng(file.string());
    // Removed before the checks, so a failed one leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_EQ(read.width, 2);
    ASSERT_EQ(read.height, 2);
    EXPECT_EQ(read.At(0, 0), 0xFF123456u);
    for (int i = 1; i < 4; ++i) {
        // Cairo premultiplies on reading, so the expected value is computed the same way, with 1
        // step of slack for rounding. The faint 0x0A40C0FF becomes 0x0A03080A, and the transparent
        // white becomes 0.
        EXPECT_TRUE(hosttest::CloseColor(read.pixels[i], hosttest::Premultiplied(pixels[i]), 1))
            << std::hex << read.pixels[i] << " for " << pixels[i];
    }
    EXPECT_FALSE(WritePng(file, 0, 2, reinterpret_cast<const BYTE*>(pixels), &error));
    // /proc accepts no new files, so opening this path fails whatever the user's rights. The check
    // below reads the message of this call, as `error` is reused.
    EXPECT_FALSE(WritePng("/proc/none/x.png", 2, 2, reinterpret_cast<const BYTE*>(pixels), &error));
    EXPECT_NE(error.find("can't write"), std::string::npos) << error;
}

}  // namespace
