// A render holds no lock: while one is under way (held at its image by the
// port), the notification handler, the settings message, the base-size
// measurement and another source's settings all finish.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/notification.h"
#include "bridge/notification_code.h"
#include "settings/configuration.h"
#include "settings/settings_message.h"
#include "tests/source/held_render_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = test::kHeldRenderDeadline;

class SourceLock : public test::HeldRenderFixture {
protected:
    static void Notify(ULONG_PTR code, const std::string& text)
    {
        COPYDATASTRUCT copy = {code, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
        HandleNotification(&copy);
    }
};

TEST_F(SourceLock, NothingWaitsForARender)
{
    XElement* data = NewData();
    data->SetInt(TEXT("outline"), 1);
    const test::SourcePtr rendering = NewSource(data);
    XElement* otherData = NewData();
    otherData->SetString(TEXT("view"), TEXT("lyrics"));
    const test::SourcePtr other = NewSource(otherData);

    XElement* configured = config.GetRootElement()->CreateElement(TEXT("configured"));

    port.HoldNextRender();
    std::thread video([&] { rendering->ApplyPendingChanges(); });
    ASSERT_TRUE(port.WaitUntilHeld(kDeadline));

    // The UI thread's work, each step while the render is held.
    const struct {
        const char* what;
        std::function<void()> step;
    } uiWork[] = {
        {"a line (code 1)", [] { Notify(NotificationCode::ShowText, "a new line"); }},
        {"a view's text (code 2)", [] { Notify(NotificationCode::ShowViewText, "lyrics|a lyric"); }},
        {"a setting (code 101)", [] { Notify(NotificationCode::SetIntSetting, "fontSize|30"); }},
        {"a log line (code 200)", [] { Notify(NotificationCode::LogText, "logged"); }},
        {"the settings message", [] { SendSettings(); }},
        {"the base-size measurement", [] { MeasureBaseSize(); }},
        {"the configuration callback (no runtime: it stops after taking the element)",
         [configured] { ConfigureTextSource(configured); }},
        {"another source's refresh and draw",
         [&other] {
             other->ApplyPendingChanges();
             other->Draw({0, 0}, {32, 32});
         }},
    };
    bool allFinished = true;
    for (const auto& work : uiWork) {
        const bool finished = FinishesMeanwhile(work.step);
        EXPECT_TRUE(finished) << work.what << " waited for the render";
        allFinished = allFinished && finished;
        if (!finished) break;  // the rest would wait as well
    }
    // The other source's refresh above needed an image of its own: it was
    // not held, only the first render is.
    port.Release();
    video.join();
    JoinSteps();
    ASSERT_TRUE(allFinished);

    // The held render finished with the text it took; the line that came
    // meanwhile is the next render's, and the flags say so.
    rendering->WaitForPendingRenders();
    other->WaitForPendingRenders();
    EXPECT_EQ(script.measuredTexts.front(), "点歌 Hello");
    {
        STATE_LOCK();
        EXPECT_TRUE(TextChanged) << "set again by the line that came during the render";
    }
    Refresh(*rendering);
    EXPECT_EQ(script.measuredTexts.back(), "a new line");
    {
        STATE_LOCK();
        EXPECT_FALSE(TextChanged);
    }
    const std::size_t renders = script.measuredTexts.size();
    Refresh(*rendering);
    EXPECT_EQ(script.measuredTexts.size(), renders) << "nothing left to render";
}

}  // namespace
