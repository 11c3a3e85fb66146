// Views under load: a component thread sends the views' texts, the classic
// line and payloads that must change nothing to the real window, the UI
// thread pumps and sends settings messages, and two video threads render
// three real sources at the same time (two views and the line). Runs under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "platform/obsapi/xconfig.h"
#include "plugin/view_texts.h"
#include "settings/settings_message.h"
#include "source/mirovan_music_image.h"
#include "tests/reliability/stress_support.h"
#include "tests/reliability/text_recording_port.h"
#include "tests/reliability/latest_input.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int kRounds = 6000;

// The platform's backend with a note of the text each thread drew last: the
// two video threads render at the same time.
class RecordingPerThread final : public gfx::Port {
public:
    test::TextRecordingPort& Mine()
    {
        const std::scoped_lock lock(mutex);
        std::unique_ptr<test::TextRecordingPort>& mine = ports[std::this_thread::get_id()];
        if (mine == nullptr) mine = std::make_unique<test::TextRecordingPort>(gfx::DefaultPort());
        return *mine;
    }

    std::unique_ptr<gfx::GdiFont> CreateGdiFont(const LOGFONTW& d) override
    {
        return Mine().CreateGdiFont(d);
    }
    std::unique_ptr<gfx::Font> CreateFontFromGdiFont(const gfx::GdiFont& f) override
    {
        return Mine().CreateFontFromGdiFont(f);
    }
    std::unique_ptr<gfx::Font> CreateFontFromLogfont(const LOGFONTW& d) override
    {
        return Mine().CreateFontFromLogfont(d);
    }
    std::unique_ptr<gfx::StringFormat> CreateStringFormat() override { return Mine().CreateStringFormat(); }
    std::unique_ptr<gfx::Graphics> CreateMeasuringGraphics() override
    {
        return Mine().CreateMeasuringGraphics();
    }
    std::unique_ptr<gfx::Image> CreateImage(int width, int height) override
    {
        return Mine().CreateImage(width, height);
    }
    std::unique_ptr<gfx::Path> CreatePath(gfx::FillMode fillMode) override
    {
        return Mine().CreatePath(fillMode);
    }

private:
    std::mutex mutex;
    std::map<std::thread::id, std::unique_ptr<test::TextRecordingPort>> ports;
};

// The host's graphics is one thread's; here two video threads share it, one
// call at a time.
class SharedGraphics final : public GraphicsSystem {
public:
    Texture* CreateTexture(UINT width, UINT height, int colorFormat, const void* data, bool buildMipMaps,
                           bool isStatic) override
    {
        const std::scoped_lock lock(mutex);
        return inner.CreateTexture(width, height, colorFormat, data, buildMipMaps, isStatic);
    }
    void DrawSprite(Texture* texture, DWORD color, float x, float y, float x2, float y2) override
    {
        const std::scoped_lock lock(mutex);
        inner.DrawSprite(texture, color, x, y, x2, y2);
    }

private:
    std::mutex mutex;
    SoftwareGraphics inner;
};

using test::PumpOnce;
using test::SourcePtr;

class ViewsStressTest : public test::PluginTest {};

TEST_F(ViewsStressTest, ViewsChangeOnTheComponentsThreadWhileTwoThreadsRender)
{
    SharedGraphics graphics;
    GraphicsSystem* previousGraphics = InstallGraphics(&graphics);
    RecordingPerThread recording;
    gfx::ScopedPort scopedPort(recording);

    XConfig scene;
    const auto newData = [&scene](const WCHAR* name, const WCHAR* view) {
        XElement* data = scene.GetRootElement()->CreateElement(name)->CreateElement(TEXT("data"));
        data->SetInt(TEXT("fontSize"), 12);
        if (view != nullptr) data->SetString(TEXT("view"), view);
        return data;
    };
    XElement* lyricsData = newData(TEXT("lyrics"), TEXT("lyrics"));
    lyricsData->SetInt(TEXT("outline"), 1);
    SourcePtr lyrics(CreateSource(lyricsData));
    SourcePtr queue(CreateSource(newData(TEXT("queue"), TEXT("next"))));
    SourcePtr line(CreateSource(newData(TEXT("line"), nullptr)));
    ASSERT_NE(lyrics, nullptr);
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(line, nullptr);

    CreateNotifyWindow();
    ASSERT_NE(NotifyWindow, nullptr);
    const HWND window = NotifyWindow;

    std::atomic<bool> componentDone{false};
    std::atomic<int> nonZeroAnswers{0};
    std::thread component([&] {
        const auto send = [&](ULONG_PTR code, const std::string& text) {
            COPYDATASTRUCT copy = {code, static_cast<DWORD>(text.size() + 1),
                                   const_cast<char*>(text.c_str())};
            if (SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)) != 0) ++nonZeroAnswers;
        };
        for (int i = 1; i <= kRounds; ++i) {
            const std::string n = std::to_string(i);
            send(ShowViewText, "lyrics|lyric " + n + "\nnext " + n);
            send(ShowViewText, "next|1. song " + n + "\n2. song " + n + "b\n3. song " + n + "c");
            if (i % 3 == 0) send(ShowText, "line " + n);
            // Payloads that must leave the views as they are, and more views
            // than are kept.
            if (i % 5 == 0) send(ShowViewText, "no bar " + n);
            if (i % 7 == 0) send(ShowViewText, "|no name");
            if (i % 11 == 0) send(ShowViewText, "extra-" + std::to_string(i % 40) + "|x");
        }
        componentDone = true;
    });

    // Two video threads: one draws the lyrics and the line, the other the
    // queue; each notes what it drew last for each of its sources.
    std::atomic<bool> uiDone{false};
    const auto video = [&](std::vector<std::pair<ImageSource*, std::string*>> sources) {
        bool last = false;
        while (!last) {
            last = componentDone && uiDone;
            for (auto& [source, shown] : sources) {
                (void)shown;
                source->ApplyPendingChanges();
                source->Draw(Vect2{0, 0}, Vect2{320, 40});
            }
            if (!last) std::this_thread::yield();
        }
    };
    std::string lyricsShown, queueShown, lineShown;
    std::thread first(video, std::vector<std::pair<ImageSource*, std::string*>>{{lyrics.get(), &lyricsShown},
                                                                                {line.get(), &lineShown}});
    std::thread second(video, std::vector<std::pair<ImageSource*, std::string*>>{{queue.get(), &queueShown}});

    // The UI thread: pumps, and now and then a settings message (all
    // sources render again).
    int pumps = 0;
    while (!componentDone) {
        if (!PumpOnce()) std::this_thread::yield();
        if (++pumps % 2000 == 0) SendSettings();
    }
    PumpOnce();
    component.join();
    uiDone = true;
    first.join();
    second.join();

    EXPECT_EQ(nonZeroAnswers, 0);
    const std::string n = std::to_string(kRounds);
    // Once their renders are done, each source shows the render of its
    // view's (or the line's) last text.
    for (ImageSource* source : {lyrics.get(), queue.get(), line.get()}) {
        test::Settle(*source);
        EXPECT_TRUE(test::ShowsItsLatestInput(*source));
    }
    // ...and that text is the last one sent.
    for (auto [source, expected] :
         {std::pair<ImageSource*, std::string>{lyrics.get(), "lyric " + n + "\nnext " + n},
          {queue.get(), "1. song " + n + "\n2. song " + n + "b\n3. song " + n + "c"},
          {line.get(), "line " + n}}) {
        const int before = recording.Mine().Drawn();
        static_cast<MirovanMusicImage*>(source)->UpdateTexture();
        EXPECT_NE(recording.Mine().Drawn(), before);
        EXPECT_EQ(recording.Mine().LastDrawn(), expected);
    }
    {
        STATE_LOCK();
        EXPECT_EQ(Views.Count(), ViewTexts::kMaxViews) << "the extra views fill the table, no more";
        EXPECT_EQ(test::Utf8(CurrentText.c_str()), "line " + n);
    }

    lyrics.reset();
    queue.reset();
    line.reset();
    InstallGraphics(previousGraphics);
    EXPECT_EQ(HostAllocator().LiveBlocks(), liveBlocksAtStart);
}

}  // namespace
