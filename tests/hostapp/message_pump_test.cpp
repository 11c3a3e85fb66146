// The host's UI loop: it sleeps until a message comes, wakes for one sent or
// posted from another thread, and uses no processor time while it waits.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "hostapp/message_pump.h"

namespace {

double ThreadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) return static_cast<LRESULT>(wParam) + 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW c = {};
        c.lpfnWndProc = Answer;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = reinterpret_cast<const WCHAR*>(u"PumpTestWindow");
        ASSERT_NE(RegisterClassW(&c), 0);
        window = CreateWindowExW(0, c.lpszClassName, reinterpret_cast<const WCHAR*>(u""), 0, 0, 0, 0, 0,
                                 nullptr, nullptr, c.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        UnregisterClassW(reinterpret_cast<const WCHAR*>(u"PumpTestWindow"), GetModuleHandleW(nullptr));
    }
    HWND window = nullptr;
};

TEST_F(MessagePumpTest, AnswersSentMessagesAndEndsWhenWoken)
{
    PrepareMessageQueue();
    const DWORD ui = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::thread other([&] {
        for (int i = 0; i < 500; ++i)
            answered += SendMessageW(window, WM_USER, static_cast<WPARAM>(i), 0) == i + 1;
        done = true;
        WakeMessageLoop(ui);
    });
    PumpMessagesUntil([&] { return done.load(); });
    other.join();
    EXPECT_EQ(answered, 500);
}

TEST_F(MessagePumpTest, WaitingUsesNoProcessorTime)
{
    PrepareMessageQueue();
    const DWORD ui = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread later([&] {
        // Half a second of nothing, then the end.
        timespec half{0, 500'000'000};
        nanosleep(&half, nullptr);
        done = true;
        WakeMessageLoop(ui);
    });
    // Measured from here: the thread's start is not the loop's.
    const double before = ThreadCpuMilliseconds();
    PumpMessagesUntil([&] { return done.load(); });
    const double used = ThreadCpuMilliseconds() - before;
    later.join();
    // A loop that looked at its queue every millisecond makes 500 passes,
    // 15 ms of processor time and more; a sleeping one next to none (a
    // margin for sanitizers).
    EXPECT_LT(used, 5.0);

    const double forBefore = ThreadCpuMilliseconds();
    PumpMessagesFor(300);
    EXPECT_LT(ThreadCpuMilliseconds() - forBefore, 5.0);
}

}  // namespace
