// The hand-over between the notification window's thread and the threads
// that refresh and draw sources: run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/source/source_fixture.h"
#include "tests/support/fake_port.h"

namespace {

using test::SourceFixture;

class SourceThreads : public SourceFixture {};

TEST_F(SourceThreads, LinesArriveWhileTwoSourcesRefreshAndDraw)
{
    fake::PortScript script;
    fake::Port port(script);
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
    a->ApplyPendingChanges();
    b->ApplyPendingChanges();
    const size_t renders = script.measuredTexts.size();
    EXPECT_LE(renders, 2u * (kLines + 1) + 2);
    a->ApplyPendingChanges();
    b->ApplyPendingChanges();
    EXPECT_EQ(script.measuredTexts.size(), renders);
    // ...and each renders the next line once.
    ShowText(TEXT("final"));
    a->ApplyPendingChanges();
    b->ApplyPendingChanges();
    a->ApplyPendingChanges();
    EXPECT_EQ(script.measuredTexts.size(), renders + 2);
    EXPECT_EQ(script.measuredTexts.back(), "final");
}

}  // namespace
