// The plug-in's own notification window as a real Windows window: created by
// CreateNotifyWindow through the isolation-aware calls, reached by
// WM_COPYDATA from another process (addressed by its handle, as the
// component does) and from another thread, with the text converted from the
// ANSI code page into CurrentText.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "bridge/notify_window.h"
#include "plugin/plugin_state.h"

namespace {

// Two characters under code page 936 but four under 1252, so the text a test gets back shows which
// conversion took place.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";  // 中文 in code page 936

// Writes two digits a byte, so spaces and bytes outside ASCII pass through a command line
// unchanged: "Song " becomes 536F6E6720.
std::wstring Hex(const std::string& bytes)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring hex;
    // The byte must be unsigned: where char is signed, 0xD6 would be negative and its shift would
    // index before the table.
    for (unsigned char byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

// Dispatches this thread's messages until `done` holds (at most 30 s).
template <typename Done>
bool PumpUntil(Done done)
{
    const ULONGLONG end = GetTickCount64() + 30000;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        // With no handles to wait for, this wakes on new input or after 20 ms, so a condition that
        // brings no message, such as a process ending, is still tested again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        // Messages sent by other threads are delivered inside PeekMessageW, which calls the window
        // procedure itself and does not return them here. Without this call a sender in
        // SendMessageW would stay blocked.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// copydata_sender.exe beside this program, sending to the window's handle
// while this thread dispatches; its exit status, or -1.
int SendFromAnotherProcess(HWND window, ULONG_PTR code, const std::string& payload)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"copydata_sender.exe";
    // The path is quoted because it may hold spaces, and the handle follows "#" as a decimal
    // number. CreateProcessW needs a writable buffer, hence a string that is not const.
    std::wstring commandLine = L"\"" + path + L"\" #" +
                               std::to_wstring(static_cast<long long>(reinterpret_cast<LONG_PTR>(window))) +
                               L" " + std::to_wstring(code) + L" " + Hex(payload);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // Polls with a zero timeout. A blocking wait would keep this thread from answering the very
    // message the sender is waiting on.
    const bool ended = PumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; });
    DWORD status = static_cast<DWORD>(-1);
    if (ended) GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

// Returns a copy made under the state lock, so callers can compare it after the lock is gone.
std::wstring Current()
{
    STATE_LOCK();
    return CurrentText.IsEmpty() ? std::wstring() : std::wstring(CurrentText.text, CurrentText.length);
}

// The window for one test; no runtime host, so no "init:" goes out.
class NotifyWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RuntimeHost, nullptr);
        CreateNotifyWindow();
        ASSERT_NE(NotifyWindow, nullptr) << "CreateWindowExW failed: " << GetLastError();
        STATE_LOCK();
        TextChanged = false;
    }
    // GoogleTest calls this even when SetUp failed, and after the close test the window is already
    // destroyed.
    void TearDown() override { DestroyNotifyWindow(); }
};

TEST_F(NotifyWindowTest, IsATopLevelWindowOfItsClassOnThisThread)
{
    wchar_t className[64] = {};
    ASSERT_GT(GetClassNameW(NotifyWindow, className, 64), 0);
    EXPECT_STREQ(className, kNotifyWindowClass);
    EXPECT_EQ(GetParent(NotifyWindow), nullptr);
    EXPECT_FALSE(IsWindowVisible(NotifyWindow));
    EXPECT_EQ(GetWindowThreadProcessId(NotifyWindow, nullptr), GetCurrentThreadId());
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(NotifyWindow) >> 32, 0u) << "the handle fits in 32 bits";
}

TEST_F(NotifyWindowTest, TextFromAnotherProcessBecomesTheCurrentText)
{
    ASSERT_EQ(SendFromAnotherProcess(NotifyWindow, 1, "Song " + kChineseGbk), 0) << "answered 0";
    // The expected text follows the machine's code page: seven characters under 936, otherwise the
    // nine that 1252 gives.
    const std::wstring expected = GetACP() == 936 ? L"Song 中文" : L"Song \u00D6\u00D0\u00CE\u00C4";
    EXPECT_EQ(Current(), expected) << "ANSI code page " << GetACP();
    STATE_LOCK();
    EXPECT_TRUE(TextChanged);
}

TEST_F(NotifyWindowTest, TextFromAnotherThreadIsHandledOnTheWindowsThread)
{
    std::string payload = "from a thread";
    // The terminator is counted in cbData, so 14 bytes are sent for 13 characters; the text
    // compared below has no NUL.
    payload.push_back('\0');
    std::atomic<bool> sent{false};
    LRESULT answer = -1;
    std::thread sender([&] {
        COPYDATASTRUCT data = {};
        data.dwData = 1;
        data.cbData = static_cast<DWORD>(payload.size());
        data.lpData = payload.data();
        // Blocks until the window's thread has answered. The answer is written before the atomic
        // flag is set and read after the join, so it needs no lock.
        answer = SendMessageW(NotifyWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        sent = true;
    });
    const bool delivered = PumpUntil([&] { return sent.load(); });
    // Joined before the assertion, because leaving the test with a joinable thread would terminate
    // the program.
    sender.join();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Current(), L"from a thread");
}

TEST_F(NotifyWindowTest, OtherCodesLeaveTheTextAlone)
{
    // SetUp does not clear the text, so the test compares with whatever was there before.
    const std::wstring before = Current();
    ASSERT_EQ(SendFromAnotherProcess(NotifyWindow, 7, "ignored"), 0);
    EXPECT_EQ(Current(), before);
    STATE_LOCK();
    EXPECT_FALSE(TextChanged);
}

TEST_F(NotifyWindowTest, CloseFromOutsideDestroysTheWindow)
{
    // A local copy keeps the checks on the same handle, whatever becomes of NotifyWindow when the
    // window is destroyed.
    const HWND window = NotifyWindow;
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(SendFromAnotherProcess(window, 1, "late"), 2) << "nobody there any more";
}

}  // namespace
