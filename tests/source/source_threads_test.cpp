// The hand-over between the notification window's thread and the threads
// that refresh and draw sources: run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/source/source_fixture.h"
#include "tests/support/fake_port.h"

namespace {

using test::SourceFixture;

// Runs one writer of lines against two sources, each refreshed and drawn on a thread of its own,
// then checks from the test's thread that both sources settle. Drawing calls go through a port
// that finds a separate recorder for each calling thread, so the recorders need no lock
// themselves. The total of texts measured over all recorders stands for the number of renders, and
// it is read only after the threads have been joined.
class SourceThreads : public SourceFixture {};

// Renders run at the same time on several threads, and the scripted port
// records without a lock: each thread gets a scripted port of its own.
class PortPerThread final : public gfx::Port {
public:
    struct Scripted {
        fake::PortScript script;
        fake::Port port{script};
    };

    // The renders of all threads.
    std::size_t Renders()
    {
        // The lock guards the map, not the scripts behind it: a thread still rendering could be
        // adding to its measuredTexts, so call this only after the joins.
        const std::scoped_lock lock(mutex);
        std::size_t renders = 0;
        for (const auto& [id, scripted] : ports) renders += scripted->script.measuredTexts.size();
        return renders;
    }
    fake::PortScript& ScriptOfThisThread() { return Mine().script; }

    std::unique_ptr<gfx::GdiFont> CreateGdiFont(const LOGFONTW& d) override
    {
        return Mine().port.CreateGdiFont(d);
    }
    std::unique_ptr<gfx::Font> CreateFontFromGdiFont(const gfx::GdiFont& f) override
    {
        return Mine().port.CreateFontFromGdiFont(f);
    }
    std::unique_ptr<gfx::Font> CreateFontFromLogfont(const LOGFONTW& d) override
    {
        return Mine().port.CreateFontFromLogfont(d);
    }
    std::unique_ptr<gfx::StringFormat> CreateStringFormat() override
    {
        return Mine().port.CreateStringFormat();
    }
    std::unique_ptr<gfx::Graphics> CreateMeasuringGraphics() override
    {
        return Mine().port.CreateMeasuringGraphics();
    }
    std::unique_ptr<gfx::Image> CreateImage(int width, int height) override
    {
        return Mine().port.CreateImage(width, height);
    }
    std::unique_ptr<gfx::Path> CreatePath(gfx::FillMode fillMode) override
    {
        return Mine().port.CreatePath(fillMode);
    }

private:
    Scripted& Mine()
    {
        const std::scoped_lock lock(mutex);
        // A thread's first call inserts a null entry, filled just below. The returned reference is
        // used after the lock is gone, which works because the Scripted stays at one address and
        // only its own thread asks for it.
        std::unique_ptr<Scripted>& mine = ports[std::this_thread::get_id()];
        if (mine == nullptr) mine = std::make_unique<Scripted>();
        return *mine;
    }
    std::mutex mutex;
    std::map<std::thread::id, std::unique_ptr<Scripted>> ports;
};

TEST_F(SourceThreads, LinesArriveWhileTwoSourcesRefreshAndDraw)
{
    PortPerThread port;
    gfx::ScopedPort scoped(port);
    const test::SourcePtr a = NewSource(NewData());
    const test::SourcePtr b = NewSource(NewData());

    constexpr int kLines = 300;
    std::atomic<bool> done{false};
    auto refresh = [&done](MirovanMusicImage* source) {
        while (!done.load()) {
            source->ApplyPendingChanges();
            source->Draw({0, 0}, {32, 32});
        }
    };
    std::thread first(refresh, a.get());
    std::thread second(refresh, b.get());
    std::thread notifier([] {
        for (int i = 0; i < kLines; ++i) {
            const std::u16string line = u"line " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
            ShowText(reinterpret_cast<const WCHAR*>(line.c_str()));
            STATE_LOCK();
            SettingsChanged = (i % 7) == 0;
        }
    });
    notifier.join();
    done.store(true);
    first.join();
    second.join();

    // Both are current: nothing is left to render...
    Refresh(*a);
    Refresh(*b);
    const size_t renders = port.Renders();
    EXPECT_LE(renders, 2u * (kLines + 1) + 2);
    Refresh(*a);
    Refresh(*b);
    EXPECT_EQ(port.Renders(), renders);
    // ...and each renders the next line once, on the render worker.
    ShowText(TEXT("final"));
    Refresh(*a);
    Refresh(*b);
    Refresh(*a);
    EXPECT_EQ(port.Renders(), renders + 2);
    EXPECT_TRUE(port.ScriptOfThisThread().measuredTexts.empty()) << "a drawing thread rendered";
}

}  // namespace
