#include "hostapp/message_pump.h"

#include <windows.h>

#include <chrono>

namespace {
constexpr DWORD kIdleSleepMilliseconds = 1;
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
        if (done()) break;
        Sleep(kIdleSleepMilliseconds);
    }
    PumpWaitingMessages();
}

void PumpMessagesFor(unsigned milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    PumpMessagesUntil([end] { return std::chrono::steady_clock::now() >= end; });
}
