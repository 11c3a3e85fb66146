// The stand-in host's video thread with the plug-in's sources, whose renders
// run on the render worker: while a render is held, live frames keep coming
// at their period; a frame that is written waits for the render it shows.
// Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "hostapp/message_pump.h"
#include "hostapp/video_thread.h"
#include "platform/obsapi/software_graphics.h"
#include "platform/obsapi/xconfig.h"
#include "plugin/exports.h"
#include "plugin/plugin_state.h"
#include "source/mirovan_music_image.h"
#include "source/render_worker.h"
#include "tests/source/held_render_port.h"
#include "tests/support/fake_port.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = 10s;

struct SourceDeleter {
    void operator()(ImageSource* source) const { delete source; }
};

class VideoThreadWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(graphics.ResizeFrame(64, 64));
        previous = InstallGraphics(&graphics);
        STATE_LOCK();
        CurrentText = TEXT("a line");
        TextChanged = true;
    }
    void TearDown() override
    {
        source.reset();
        // The drawing port goes with the test: no render may still use it.
        render_worker::WaitUntilIdle();
        InstallGraphics(previous);
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
    }

    std::vector<RenderedSource> Live()
    {
        std::vector<RenderedSource> live(1);
        live[0].name = u"line";
        live[0].source = source.get();
        live[0].pos = {0.0f, 0.0f};
        live[0].size = {32.0f, 32.0f};
        return live;
    }

    // Pumps the UI thread's messages until the video thread is done or the
    // deadline passes; true when it is done.
    static bool FinishesWithin(VideoThread& video, std::chrono::seconds deadline)
    {
        const auto until = Clock::now() + deadline;
        while (!video.Finished() && Clock::now() < until) PumpMessagesFor(5);
        return video.Finished();
    }

    SoftwareGraphics graphics;
    GraphicsSystem* previous = nullptr;
    fake::PortScript script;
    fake::Port fakePort{script};
    test::HeldRenderPort port{fakePort};
    gfx::ScopedPort scoped{port};
    XConfig config;
    std::unique_ptr<ImageSource, SourceDeleter> source{
        CreateSource(config.GetRootElement()->CreateElement(TEXT("source"))->CreateElement(TEXT("data")))};
    std::filesystem::path out =
        std::filesystem::temp_directory_path() /
        ("mirovan-video-worker-test-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(VideoThreadWorker, LiveFramesKeepComingAtTheirPeriodWhileARenderIsHeld)
{
    port.HoldNextRender();
    VideoPlan plan;
    plan.fps = 120.0;
    plan.frames = 24;
    std::vector<RenderedSource> live = Live();
    VideoThread video(graphics, live, nullptr, plan);
    const auto began = Clock::now();
    video.Start();
    ASSERT_TRUE(port.WaitUntilHeld(kDeadline)) << "the first frame handed its render to the worker";
    // Every frame comes while the render stays held.
    const bool finished = FinishesWithin(video, kDeadline);
    const auto took = Clock::now() - began;
    port.Release();
    video.Join();
    ASSERT_TRUE(finished) << "the frames waited for the held render";
    EXPECT_TRUE(video.Error().empty()) << video.Error();
    EXPECT_EQ(video.FramesRendered(), 24);
    // Paced, not a burst: 23 periods lie between the first and the last.
    EXPECT_GE(took, std::chrono::duration<double>(23.0 / plan.fps));
    EXPECT_TRUE(live[0].lastTexture.Empty()) << "nothing was shown before the render was done";
}

TEST_F(VideoThreadWorker, AWrittenFrameWaitsForTheRenderItShows)
{
    std::filesystem::create_directories(out);
    port.HoldNextRender();
    VideoPlan plan;
    plan.fps = 120.0;
    plan.frames = 1;
    plan.outDir = out;
    plan.waitForRenders.push_back(&WaitForPendingRenders);
    std::vector<RenderedSource> live = Live();
    VideoThread video(graphics, live, nullptr, plan);
    video.Start();
    ASSERT_TRUE(port.WaitUntilHeld(kDeadline));
    PumpMessagesFor(30);
    const bool finishedWhileHeld = video.Finished();
    port.Release();
    const bool finished = FinishesWithin(video, kDeadline);
    video.Join();
    EXPECT_FALSE(finishedWhileHeld) << "the written frame did not wait for its render";
    ASSERT_TRUE(finished);
    EXPECT_EQ(video.FramesWritten(), 1);
    EXPECT_FALSE(live[0].lastTexture.Empty()) << "the first written frame shows the line";
    EXPECT_EQ(script.measuredTexts.size(), 1u);
}

}  // namespace
