// The hand-over to the render worker: the drawing thread never renders and
// never waits; the newest input and the newest image win; sources and the
// worker may go while a render is under way. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "source/render_worker.h"
#include "tests/source/held_render_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = test::kHeldRenderDeadline;

// ASCII as the system's 16-bit text.
std::basic_string<WCHAR> Wide(const std::string& ascii)
{
    return std::basic_string<WCHAR>(ascii.begin(), ascii.end());
}

class SourceWorker : public test::HeldRenderFixture {};

TEST_F(SourceWorker, TheDrawingThreadNeitherRendersNorWaits)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    ASSERT_EQ(graphics.Count("CreateTexture"), 1);
    test::RecordingTexture* shown = graphics.last;
    const std::uint32_t before = shown->Pixel(0, 0);
    script.measuredBox = {0, 0, 100, 50};

    port.HoldNextRender();
    ShowText(TEXT("a slow line"));
    // The frames of the drawing thread while the render is held: each
    // returns, and the last image stays on screen.
    const bool framesCame = FinishesMeanwhile([&] {
        for (int frame = 0; frame < 5; ++frame) {
            source->ApplyPendingChanges();
            source->Draw({0, 0}, {32, 32});
        }
    });
    EXPECT_TRUE(port.WaitUntilHeld(kDeadline)) << "the render was handed to the worker";
    EXPECT_TRUE(framesCame) << "a frame waited for the render";
    port.Release();
    JoinSteps();
    ASSERT_TRUE(framesCame);
    EXPECT_EQ(graphics.Count("SetImage"), 0) << "nothing new was uploaded while the render was held";
    EXPECT_EQ(graphics.sprites.back().texture, shown) << "the last image stays";
    EXPECT_EQ(shown->Pixel(0, 0), before);

    // Once it is done, the next tick uploads it.
    source->WaitForPendingRenders();
    source->ApplyPendingChanges();
    EXPECT_EQ(graphics.Count("SetImage"), 1);
    EXPECT_EQ(script.measuredTexts.back(), "a slow line");
}

TEST_F(SourceWorker, ChangesDuringARenderCoalesceIntoOneNextRender)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    const std::size_t rendersBefore = script.measuredTexts.size();

    port.HoldNextRender();
    ShowText(TEXT("line 0"));
    source->ApplyPendingChanges();
    ASSERT_TRUE(port.WaitUntilHeld(kDeadline));
    // Twenty lines and settings changes arrive, each seen by a tick, while
    // line 0 renders.
    const bool ticked = FinishesMeanwhile([&source] {
        for (int i = 1; i <= 20; ++i) {
            ShowText(Wide("line " + std::to_string(i)).c_str());
            if (i % 5 == 0) {
                STATE_LOCK();
                SettingsChanged = true;
            }
            source->ApplyPendingChanges();
        }
    });
    EXPECT_TRUE(ticked) << "a tick waited for the render";
    port.Release();
    JoinSteps();
    source->WaitForPendingRenders();
    source->ApplyPendingChanges();

    const std::vector<std::string> rendered(script.measuredTexts.begin() + rendersBefore,
                                            script.measuredTexts.end());
    ASSERT_EQ(rendered.size(), 2u) << "the held render and one for all that came meanwhile";
    EXPECT_EQ(rendered[0], "line 0");
    EXPECT_EQ(rendered[1], "line 20") << "the newest input wins";
    EXPECT_EQ(graphics.Count("SetImage"), 1) << "line 0's image was replaced before a tick took it";
}

TEST_F(SourceWorker, ASourceDestroyedMidRenderLeavesTheRenderAndTheOthersAlone)
{
    test::SourcePtr going = NewSource(NewData());
    const test::SourcePtr staying = NewSource(NewData());
    Refresh(*staying);
    const int created = graphics.Count("CreateTexture");

    port.HoldNextRender();
    ShowText(TEXT("for the source that goes"));
    going->ApplyPendingChanges();
    ASSERT_TRUE(port.WaitUntilHeld(kDeadline));
    // Another source lives, so the worker stays: the destruction does not
    // wait for the render it abandons.
    const bool destroyed = FinishesMeanwhile([&going] { going.reset(); });
    EXPECT_TRUE(destroyed) << "the destruction waited for the render";
    port.Release();
    JoinSteps();

    // The abandoned render is thrown away, and the worker goes on with the
    // other source.
    ShowText(TEXT("for the source that stays"));
    Refresh(*staying);
    EXPECT_EQ(script.measuredTexts.back(), "for the source that stays");
    EXPECT_EQ(graphics.Count("CreateTexture"), created) << "nothing was made for the destroyed source";
    EXPECT_EQ(graphics.Count("SetImage"), 1);
}

TEST_F(SourceWorker, TheLastSourceDestroyedMidRenderDoesNotWaitAndTheWorkerStaysWarm)
{
    test::SourcePtr last = NewSource(NewData());
    ASSERT_TRUE(render_worker::Running());
    port.HoldNextRender();
    last->ApplyPendingChanges();
    ASSERT_TRUE(port.WaitUntilHeld(kDeadline));
    const bool destroyed = FinishesMeanwhile([&last] { last.reset(); });
    EXPECT_TRUE(destroyed) << "the destruction waited for the render";
    port.Release();
    JoinSteps();
    EXPECT_TRUE(render_worker::Running()) << "the worker waits, warm, for the next source";
    EXPECT_EQ(graphics.Count("CreateTexture"), 0);

    const test::SourcePtr next = NewSource(NewData());
    Refresh(*next);
    EXPECT_EQ(graphics.Count("CreateTexture"), 1);
}

TEST_F(SourceWorker, ShutdownMidRenderJoinsTheWorkerAndNothingWaitsAfterIt)
{
    const test::SourcePtr source = NewSource(NewData());
    port.HoldNextRender();
    source->ApplyPendingChanges();
    ASSERT_TRUE(port.WaitUntilHeld(kDeadline));
    // The plug-in unloads while the render is under way: the unloading waits
    // for that render only.
    std::thread unloading([] { render_worker::Shutdown(); });
    std::this_thread::sleep_for(20ms);
    port.Release();
    unloading.join();
    EXPECT_FALSE(render_worker::Running());

    // A source left over renders nothing more, and neither its ticks nor a
    // frame writer's wait hang.
    const std::size_t renders = script.measuredTexts.size();
    ShowText(TEXT("after the unloading"));
    const bool ticked = FinishesMeanwhile([&source] {
        source->ApplyPendingChanges();
        source->WaitForPendingRenders();
        source->ApplyPendingChanges();
    });
    EXPECT_TRUE(ticked);
    JoinSteps();
    EXPECT_EQ(script.measuredTexts.size(), renders);

    // A source made later starts the worker again.
    const int created = graphics.Count("CreateTexture");
    const test::SourcePtr next = NewSource(NewData());
    EXPECT_TRUE(render_worker::Running());
    Refresh(*next);
    EXPECT_EQ(graphics.Count("CreateTexture"), created + 1);
}

TEST_F(SourceWorker, TheNewestFinishedImageIsTheOneUploaded)
{
    const test::SourcePtr source = NewSource(NewData());
    Refresh(*source);
    ASSERT_EQ(graphics.Count("CreateTexture"), 1);
    // Two renders finish of three sizes before the drawing thread ticks
    // again: only the newest reaches the texture.
    script.measuredBox = {0, 0, 200, 50};
    ShowText(TEXT("older"));
    source->RequestRender();
    source->WaitForPendingRenders();
    script.measuredBox = {0, 0, 300, 50};
    ShowText(TEXT("newer"));
    source->RequestRender();
    source->WaitForPendingRenders();
    source->ApplyPendingChanges();
    EXPECT_EQ(graphics.Count("CreateTexture"), 2);
    EXPECT_EQ(source->GetTextureSize().width, 300) << "the size of the image last uploaded";
    // ApplyPendingChanges saw the new line too and rendered it once more, at
    // the same size.
    source->WaitForPendingRenders();
    source->ApplyPendingChanges();
    EXPECT_EQ(graphics.Count("CreateTexture"), 2);
    EXPECT_EQ(source->GetTextureSize().width, 300);
}

// Lines, views and settings flood in from the notification thread while the
// drawing thread of two sources ticks and draws, and the worker renders.
TEST_F(SourceWorker, AFloodOfLinesAndSettingsWhileTheWorkerRendersAndTheDrawingThreadTakes)
{
    XElement* viewData = NewData();
    viewData->SetString(TEXT("view"), TEXT("lyrics"));
    const test::SourcePtr line = NewSource(NewData());
    const test::SourcePtr lyrics = NewSource(viewData);

    constexpr int kLines = 400;
    std::atomic<bool> done{false};
    std::thread drawing([&] {
        while (!done.load()) {
            for (MirovanMusicImage* s : {line.get(), lyrics.get()}) {
                s->ApplyPendingChanges();
                s->Draw({0, 0}, {64, 64});
                (void)s->GetTextureSize();
            }
        }
    });
    std::thread notifier([] {
        for (int i = 0; i < kLines; ++i) {
            ShowText(Wide("line " + std::to_string(i)).c_str());
            STATE_LOCK();
            Views.Apply(Wide("lyrics|lyric " + std::to_string(i)));
            if (i % 7 == 0) {
                SettingsChanged = true;
                ++SettingsVersion;
            }
        }
        ShowText(TEXT("the last line"));
        STATE_LOCK();
        Views.Apply(Wide("lyrics|the last lyric"));
    });
    notifier.join();
    done.store(true);
    drawing.join();

    Refresh(*line);
    Refresh(*lyrics);
    const std::size_t renders = script.measuredTexts.size();
    EXPECT_LE(renders, 2u * (kLines + 2) + 4) << "no more renders than changes";
    // Both are current: a tick has nothing to render, and the images shown
    // are the newest inputs'.
    Refresh(*line);
    Refresh(*lyrics);
    EXPECT_EQ(script.measuredTexts.size(), renders);
    bool sawLastLine = false, sawLastLyric = false;
    for (const std::string& text : script.measuredTexts) {
        sawLastLine = sawLastLine || text == "the last line";
        sawLastLyric = sawLastLyric || text == "the last lyric";
    }
    EXPECT_TRUE(sawLastLine);
    EXPECT_TRUE(sawLastLyric);
}

}  // namespace
