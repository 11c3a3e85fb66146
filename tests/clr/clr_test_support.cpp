/*
 * Gives the hosting tests a window that stores the WM_COPYDATA messages it gets, and a conversion
 * from ANSI bytes to UTF-16. The window procedure has no link to the RecordingWindow object, so it
 * appends to one static list, which received() returns by reference and which outlives the window.
 * A message sent from another thread runs only when the creating thread handles messages, which
 * PumpUntil does between checks of its condition.
 */
#include "tests/clr/clr_test_support.h"

#include <cstring>
#include <thread>

namespace clrtest {

namespace {

constexpr WCHAR kClassName[] = u"ClrTests Recording Window";

std::vector<Notification>& Received()
{
    static std::vector<Notification> received;
    return received;
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA) return DefWindowProcW(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const char* bytes = static_cast<const char*>(data->lpData);
    // The payload need not end in NUL, so cbData bounds the scan: "abc" plus a NUL gives 3 bytes
    // here while cbData stays 4.
    const std::size_t length = bytes == nullptr ? 0 : strnlen(bytes, data->cbData);
    Received().push_back({data->dwData, std::string(bytes == nullptr ? "" : bytes, length), data->cbData,
                          GetCurrentThreadId()});
    return 0;
}

}  // namespace

RecordingWindow::RecordingWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    window_ =
        CreateWindowExW(0, kClassName, kClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

RecordingWindow::~RecordingWindow()
{
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

std::u16string RecordingWindow::HandleText() const
{
    // Keeps the low half and reads it as signed: 0xFFFFFFFE becomes "-2".
    const auto low =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window_)));
    const std::string digits = std::to_string(low);
    return std::u16string(digits.begin(), digits.end());
}

const std::vector<Notification>& RecordingWindow::received() const
{
    return Received();
}

bool RecordingWindow::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) const
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        // Checked after the condition, so a condition that already holds succeeds even with a zero
        // deadline.
        if (std::chrono::steady_clock::now() >= end) return false;
        MSG message{};
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

std::u16string FromAnsi(const std::string& bytes)
{
    // MultiByteToWideChar fails on a length of zero, so empty input must not reach it.
    if (bytes.empty()) return {};
    const int count =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (count <= 0) return u"<conversion failed>";
    std::u16string text(static_cast<std::size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), count);
    return text;
}

}  // namespace clrtest
