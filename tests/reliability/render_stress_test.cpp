// The three threads of the host at full load: a component thread sends
// 100,000 notifications to the real window, a video thread renders two real
// sources about sixty times a second, and the UI thread pumps messages and
// configures one of the sources through a runtime whose form sends settings
// from the UI thread. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "bridge/notification_code.h"
#include "bridge/notify_window.h"
#include "platform/obsapi/xconfig.h"
#include "settings/configuration.h"
#include "source/mirovan_music_image.h"
#include "tests/reliability/stress_support.h"
#include "tests/reliability/text_recording_port.h"
#include "tests/reliability/latest_input.h"
#include "tests/support/fake_clr.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int kNotifications = 100000;
constexpr int kSettingEvery = 10;  // every tenth notification is a setting
constexpr int kConfigurations = 25;

void Notify(HWND window, ULONG_PTR code, const std::string& text)
{
    COPYDATASTRUCT copy = {code, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

using test::PumpOnce;
using test::SourcePtr;

class RenderStressTest : public test::PluginTest {};

TEST_F(RenderStressTest, NotificationsRendersAndConfigurationsOnThreeThreads)
{
    SoftwareGraphics graphics;
    GraphicsSystem* previousGraphics = InstallGraphics(&graphics);
    test::TextRecordingPort recording(gfx::DefaultPort());
    gfx::ScopedPort scopedPort(recording);

    // The configured source and another one; small fonts keep renders short.
    XConfig scene;
    XElement* configured = scene.GetRootElement()->CreateElement(TEXT("configured"));
    XElement* configuredData = configured->CreateElement(TEXT("data"));
    XElement* otherData = scene.GetRootElement()->CreateElement(TEXT("other"))->CreateElement(TEXT("data"));
    configuredData->SetInt(TEXT("fontSize"), 12);
    otherData->SetInt(TEXT("fontSize"), 12);
    otherData->SetInt(TEXT("outline"), 1);
    SourcePtr configuredSource(CreateSource(configuredData));
    SourcePtr other(CreateSource(otherData));
    ASSERT_NE(configuredSource, nullptr);
    ASSERT_NE(other, nullptr);

    // The component's form: while open it sends the settings the user chose
    // from the UI thread and runs its modal loop, in which the component
    // thread's notifications arrive.
    fake::Runtime runtime;
    int formsShown = 0;
    runtime.host.onCommand = [&](const std::string& command) {
        if (command != "ShowForm") return;
        ++formsShown;
        Notify(NotifyWindow, SetIntSetting, "formSize|" + std::to_string(formsShown));
        Notify(NotifyWindow, SetColorSetting, "formColor|255");
        Notify(NotifyWindow, SetStringSetting, "formFace|DejaVu Sans");
        for (int i = 0; i < 20; ++i) {
            PumpOnce();
            std::this_thread::yield();
        }
    };
    RuntimeHost = &runtime.host;
    CreateNotifyWindow();
    ASSERT_NE(NotifyWindow, nullptr);
    const HWND window = NotifyWindow;

    std::atomic<bool> componentDone{false};
    std::atomic<int> nonZeroAnswers{0};
    std::thread component([&] {
        for (int i = 1; i <= kNotifications; ++i) {
            const bool setting = i % kSettingEvery == 0;
            const std::string text =
                setting ? "cold_second|" + std::to_string(i) : "line " + std::to_string(i);
            COPYDATASTRUCT copy = {static_cast<ULONG_PTR>(setting ? SetIntSetting : ShowText),
                                   static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
            if (SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)) != 0) ++nonZeroAnswers;
        }
        componentDone = true;
    });

    // The video thread: both sources every frame, a last frame once all is
    // sent, and a note of the text each source drew last.
    std::atomic<bool> uiDone{false};
    int frames = 0;
    std::thread video([&] {
        const auto render = [&](ImageSource& source) {
            source.ApplyPendingChanges();
            source.Draw(Vect2{0, 0}, Vect2{320, 40});
        };
        bool last = false;
        while (!last) {
            last = componentDone && uiDone;
            render(*configuredSource);
            render(*other);
            ++frames;
            if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });

    // The UI thread: pumps, and configures the first source now and then.
    int configurations = 0;
    int accepted = 0;
    int pumps = 0;
    while (!componentDone) {
        if (!PumpOnce()) std::this_thread::yield();
        if (++pumps % 500 == 0 && configurations < kConfigurations) {
            ++configurations;
            accepted += ConfigureTextSource(configured) ? 1 : 0;
        }
    }
    while (configurations < kConfigurations) {
        ++configurations;
        accepted += ConfigureTextSource(configured) ? 1 : 0;
    }
    PumpOnce();
    component.join();
    uiDone = true;
    video.join();

    EXPECT_EQ(nonZeroAnswers, 0);
    EXPECT_EQ(accepted, kConfigurations);
    EXPECT_EQ(formsShown, kConfigurations);
    EXPECT_GT(frames, 1);

    // The last line reached both sources: once their renders are done,
    // each shows the render of what it shows now.
    const std::string lastLine = "line " + std::to_string(kNotifications - 1);
    test::Settle(*configuredSource);
    test::Settle(*other);
    EXPECT_TRUE(test::ShowsItsLatestInput(*configuredSource));
    EXPECT_TRUE(test::ShowsItsLatestInput(*other));
    EXPECT_EQ(recording.LastDrawn(), lastLine) << "the last render was of the last line";

    // Nothing lost: every line and every settings message counted once, and
    // the last setting stored in one of the two elements.
    STATE_LOCK();
    EXPECT_EQ(test::Utf8(CurrentText.c_str()), lastLine);
    const int lines = kNotifications - kNotifications / kSettingEvery;
    EXPECT_EQ(TextVersion, 1u + lines + kConfigurations);
    const int lastSetting = kNotifications / kSettingEvery * kSettingEvery;
    EXPECT_EQ(
        std::max(configuredData->GetInt(TEXT("cold_second"), 0), otherData->GetInt(TEXT("cold_second"), 0)),
        lastSetting);

    // The form's settings landed in the configured source's element only.
    EXPECT_EQ(configuredData->GetInt(TEXT("formSize"), 0), kConfigurations);
    EXPECT_EQ(static_cast<UINT>(configuredData->GetInt(TEXT("formColor"), 0)), 0xFF0000FFu);
    EXPECT_EQ(test::Utf8(configuredData->GetString(TEXT("formFace"), TEXT(""))), "DejaVu Sans");
    for (const WCHAR* key : {TEXT("formSize"), TEXT("formColor"), TEXT("formFace")}) {
        EXPECT_FALSE(XElementAccess::HasKey(otherData, key)) << test::Utf8(key);
    }
    // Each accepted configuration stored the measured base size.
    EXPECT_GE(configured->GetFloat(TEXT("cx"), 0.0f), 32.0f);
    EXPECT_EQ(configured->GetFloat(TEXT("cx")), configuredData->GetFloat(TEXT("baseSizeCX")));

    other.reset();
    configuredSource.reset();
    InstallGraphics(previousGraphics);
    EXPECT_EQ(HostAllocator().LiveBlocks(), liveBlocksAtStart);
}

}  // namespace
