/*
 * Runs the calling thread's messages in bursts and sleeps between them, until a condition holds or
 * a time is up.
 */
#include "hostapp/message_pump.h"

#include <windows.h>

#include <chrono>

void PrepareMessageQueue()
{
    // Peeking creates the queue as a side effect; PM_NOREMOVE leaves any message in it.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

void WakeMessageLoop(DWORD threadId)
{
    PostThreadMessageW(threadId, WM_NULL, 0, 0);
}

void PumpWaitingMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;  // the host ends its runs itself
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void PumpMessagesUntil(const std::function<bool()>& done)
{
    while (true) {
        PumpWaitingMessages();
        // Should the condition turn true just after this test, the WM_NULL posted by
        // WakeMessageLoop still ends the wait.
        if (done()) break;
        // Asleep until a message is sent or posted to this thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
    PumpWaitingMessages();
}

void PumpMessagesFor(unsigned milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        PumpWaitingMessages();
        const auto now = Clock::now();
        if (now >= end) break;
        // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on zero waits.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
}
