// The room's state (notification code 3) under load: a component thread
// sends states, some too long, to the real window; the UI thread pumps; a
// third thread swaps the listener and reads the latest state, as the OBS
// module's start and stop and its readers do. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "plugin/room_state_text.h"
#include "tests/reliability/stress_support.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int kRounds = 3000;

class RoomStateStressTest : public test::PluginTest {};

TEST_F(RoomStateStressTest, StatesArriveWhileTheListenerChanges)
{
    CreateNotifyWindow();
    ASSERT_NE(NotifyWindow, nullptr);
    const HWND window = NotifyWindow;

    std::atomic<bool> componentDone{false};
    std::atomic<int> nonZeroAnswers{0};
    std::thread component([&] {
        const std::string tooLong(RoomStateTexts::kMaxLength + 10, 'x');
        for (int i = 1; i <= kRounds; ++i) {
            const std::string text =
                i % 1000 == 500 ? tooLong : "{\"version\":1,\"round\":" + std::to_string(i) + "}";
            COPYDATASTRUCT copy = {RoomStateText, static_cast<DWORD>(text.size() + 1),
                                   const_cast<char*>(text.c_str())};
            if (SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)) != 0) ++nonZeroAnswers;
        }
        componentDone = true;
    });

    // Each listener checks that the versions it is told only rise.
    std::atomic<int> told{0};
    std::atomic<bool> backwards{false};
    std::atomic<bool> readerDone{false};
    std::thread reader([&] {
        int swaps = 0;
        while (!componentDone) {
            auto last = std::make_shared<std::uint64_t>(0);
            RoomStates.SetListener(
                [&told, &backwards, last](const RoomStateTexts::Text& text, std::uint64_t version) {
                    if (version <= *last || text.empty()) backwards = true;
                    *last = version;
                    ++told;
                });
            std::uint64_t version = 0;
            const RoomStateTexts::Text latest = RoomStates.Latest(&version);
            if (version > 0 && latest.size() > RoomStateTexts::kMaxLength) backwards = true;
            if (++swaps % 3 == 0) RoomStates.SetListener(nullptr);
            std::this_thread::yield();
        }
        readerDone = true;
    });

    while (!componentDone || !readerDone) {
        if (!test::PumpOnce()) std::this_thread::yield();
    }
    component.join();
    reader.join();
    RoomStates.SetListener(nullptr);

    EXPECT_EQ(nonZeroAnswers, 0);
    EXPECT_FALSE(backwards);
    EXPECT_GT(told, 0);
    std::uint64_t version = 0;
    const RoomStateTexts::Text latest = RoomStates.Latest(&version);
    const std::u16string expected = u"{\"version\":1,\"round\":" + [] {
        std::u16string n;
        for (char c : std::to_string(kRounds)) n += static_cast<char16_t>(c);
        return n;
    }() + u"}";
    EXPECT_EQ(std::u16string(latest.begin(), latest.end()), expected) << "the last state is kept";
}

}  // namespace
