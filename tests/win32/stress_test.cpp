// Many WM_COPYDATA notifications from other threads to a window that the
// main thread pumps, as the managed component sends them.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "window_test_support.h"

using win32test::ScopedClass;

namespace {

// Sender threads call sendRange, which builds each payload from its code, and notifyProc on the
// pumping thread rebuilds the same payload to compare and answers with a value derived from the
// code. Mismatches are only counted in the globals, which SetUp resets, and asserted once the
// senders are joined. WM_CLOSE is posted after the last send has returned; it leads to WM_DESTROY
// and the quit message that ends pumpUntilQuit.
std::atomic<int> received{0};
std::atomic<int> wrongPayloads{0};
std::atomic<int> wrongThread{0};
// A plain DWORD is enough: SetUp writes it before a sender thread exists, and after that it is
// only read.
DWORD pumpThread = 0;

std::string payloadFor(ULONG_PTR code)
{
    return "song-request " + std::to_string(code) + " \xB5\xE3\xB8\xE8";
}

LRESULT answerFor(ULONG_PTR code)
{
    // The answer is odd, so it is never 0, and a send that fails with 0 counts as wrong.
    return static_cast<LRESULT>(code * 2 + 1);
}

LRESULT CALLBACK notifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const std::string text(static_cast<const char*>(data->lpData), data->cbData);
            // The terminator travels with the text: code 7 gives 19 bytes of text and a cbData of
            // 20.
            if (text != payloadFor(data->dwData) + '\0') ++wrongPayloads;
            if (GetCurrentThreadId() != pumpThread) ++wrongThread;
            ++received;
            return answerFor(data->dwData);
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            // WM_CLOSE lands here, and the default procedure destroys the window, which brings
            // WM_DESTROY.
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Sends codes first, first + step, ... below end; returns the wrong answers.
int sendRange(HWND window, ULONG_PTR first, ULONG_PTR step, ULONG_PTR end)
{
    int wrong = 0;
    for (ULONG_PTR code = first; code < end; code += step) {
        std::string text = payloadFor(code);
        COPYDATASTRUCT data{code, static_cast<DWORD>(text.size() + 1), text.data()};
        if (SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) != answerFor(code)) ++wrong;
    }
    return wrong;
}

void pumpUntilQuit()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

class StressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        received = 0;
        wrongPayloads = 0;
        wrongThread = 0;
        pumpThread = GetCurrentThreadId();
        window_ = notifyClass_.create(u"MirovanMusic Message-Only-Window");
        ASSERT_NE(window_, nullptr);
    }

    ScopedClass notifyClass_{u"MirovanMusic Message-Only-Window", notifyProc};
    HWND window_ = nullptr;
};

TEST_F(StressTest, TenThousandCopyDataFromOneThread)
{
    constexpr ULONG_PTR count = 10000;
    // Starts at -1 so that a result the sender never stored cannot pass for zero errors.
    int wrongAnswers = -1;
    std::thread sender([&] {
        HWND target = FindWindowW(u"MirovanMusic Message-Only-Window", nullptr);
        wrongAnswers = sendRange(target, 0, 1, count);
        PostMessageW(target, WM_CLOSE, 0, 0);
    });
    pumpUntilQuit();
    sender.join();
    EXPECT_EQ(wrongAnswers, 0);
    EXPECT_EQ(received, static_cast<int>(count));
    EXPECT_EQ(wrongPayloads, 0);
    EXPECT_EQ(wrongThread, 0);
    EXPECT_FALSE(IsWindow(window_));
}

TEST_F(StressTest, SeveralSendersAndPostsInterleaved)
{
    constexpr ULONG_PTR count = 4000;
    constexpr int senders = 4;
    std::atomic<int> wrongAnswers{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < senders; ++i) {
        threads.emplace_back([&, i] {
            // Each sender takes every fourth code: sender 1 sends 1, 5, up to 3997, so the four
            // make 1000 sends each without overlap.
            wrongAnswers += sendRange(window_, static_cast<ULONG_PTR>(i), senders, count);
            PostMessageW(window_, WM_USER, 0, 0);  // posted messages in between
            // The atomic increment gives the value 4 to one thread only, and by then all sends
            // have returned.
            if (++done == senders) PostMessageW(window_, WM_CLOSE, 0, 0);
        });
    }
    pumpUntilQuit();
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrongAnswers, 0);
    EXPECT_EQ(received, static_cast<int>(count));
    EXPECT_EQ(wrongPayloads, 0);
    EXPECT_EQ(wrongThread, 0);
}

}  // namespace
