// A component thread floods the window while a video thread takes the text
// and the flags as the sources do: no torn text, nothing lost, no race.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "platform/obsapi/xconfig.h"
#include "tests/support/plugin_fixture.h"

using test::Utf8;

namespace {

// Three threads meet here: a component thread sends alternating text and setting notifications,
// the test's own thread pumps the window that receives them, and a video thread polls the shared
// state under the state lock. The video thread counts foreign texts and values that go backwards.
// Both workers are joined before the counters and the final state are checked.
class NotificationStressTest : public test::PluginTest {};

TEST_F(NotificationStressTest, TenThousandNotificationsAcrossThreads)
{
    constexpr int kCount = 10000;
    XConfig config;
    XElement* data = config.GetRootElement()->CreateElement(TEXT("data"));
    {
        STATE_LOCK();
        // Settings are dropped while this is null, so it is set before the first notification.
        SettingsElement = data;
    }
    CreateNotifyWindow();
    ASSERT_NE(NotifyWindow, nullptr);
    HWND window = NotifyWindow;

    std::atomic<bool> senderDone{false};
    std::atomic<int> nonZeroAnswers{0};
    std::thread component([&] {
        for (int i = 1; i <= kCount; ++i) {
            const std::string text =
                (i % 2 == 0) ? "line " + std::to_string(i) : "fontSize|" + std::to_string(i);
            // The size counts the terminating NUL. SendMessageW returns only once the message is
            // handled, so the loop's local text outlives its use.
            COPYDATASTRUCT copy = {static_cast<ULONG_PTR>(i % 2 == 0 ? ShowText : SetIntSetting),
                                   static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
            if (SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)) != 0) ++nonZeroAnswers;
        }
        senderDone = true;
    });

    std::atomic<bool> videoDone{false};
    int tornTexts = 0;
    int backwardsSteps = 0;
    std::thread video([&] {
        int lastLine = 0;
        int lastFontSize = 0;
        while (!videoDone) {
            STATE_LOCK();
            const std::string text = Utf8(CurrentText.c_str());
            if (TextChanged) {
                TextChanged = false;
                if (text.rfind("line ", 0) != 0 && text != Utf8(HintText.c_str())) ++tornTexts;
                if (text.rfind("line ", 0) == 0) {
                    const int line = std::stoi(text.substr(5));
                    // Lines may be skipped, since only the latest text is kept, but never run
                    // backwards.
                    if (line < lastLine) ++backwardsSteps;
                    lastLine = line;
                }
            }
            const int fontSize = SettingsElement->GetInt(TEXT("fontSize"), 0);
            if (fontSize < lastFontSize) ++backwardsSteps;
            lastFontSize = fontSize;
        }
    });

    // The UI thread pumps until the component has sent everything.
    MSG msg;
    // Peeking also delivers messages sent from other threads. Without it the component would block
    // in SendMessageW and the join below would never return.
    while (!senderDone) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::yield();
    }
    component.join();
    videoDone = true;
    video.join();

    EXPECT_EQ(nonZeroAnswers, 0);
    EXPECT_EQ(tornTexts, 0);
    EXPECT_EQ(backwardsSteps, 0);
    STATE_LOCK();
    EXPECT_EQ(Utf8(CurrentText.c_str()), "line " + std::to_string(kCount));
    EXPECT_EQ(data->GetInt(TEXT("fontSize")), kCount - 1);
    EXPECT_TRUE(SettingsChanged);
    // Only the 5000 even steps carry text: 1 + 10000 / 2 = 5001.
    EXPECT_EQ(TextVersion, 1u + kCount / 2);
}

}  // namespace
