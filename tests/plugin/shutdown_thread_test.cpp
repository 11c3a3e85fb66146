// Shut-down from a thread other than the one that started the plug-in: only
// the window's own thread can destroy the notification window.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/runtime_host.h"
#include "plugin/exports.h"
#include "tests/support/fake_clr.h"
#include "tests/support/plugin_fixture.h"

namespace {

// A one-way latch between two threads.
class Latch {
public:
    // The flag is set under the mutex, so a waiter that has just found it false cannot slip into
    // its wait between the change and the notification.
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and an Open that came first. The flag is never
        // reset, so a later Wait returns at once.
        changed.wait(lock, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};

// The host's UI thread: starts the plug-in, then does what the test asks.
class UiThread {
public:
    // Returns only once the new thread has run LoadPlugin and stored its results. The latch's
    // mutex orders those writes before the test's reads, so the fields need no lock of their own.
    explicit UiThread(std::function<void()> afterStart)
        : thread([this, afterStart = std::move(afterStart)] {
              // Loading on this thread makes it the owner of the notification window, which is
              // what sets these tests apart from an ordinary shut-down.
              started = LoadPlugin();
              window = NotifyWindow;
              threadId = GetCurrentThreadId();
              ready.Open();
              afterStart();
          })
    {
        ready.Wait();
    }
    ~UiThread()
    {
        // A std::thread destroyed while joinable ends the process. The check is for tests that
        // have already called Join. The callback has to return for this to finish.
        if (thread.joinable()) thread.join();
    }

    // Pumps until WM_QUIT.
    static void Pump()
    {
        // GetMessageW gives 0 for WM_QUIT and -1 on failure, and the comparison ends the loop on
        // both. While it waits here, messages sent from other threads are handled too.
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }
    // Posted to the thread, not to the window, so it still arrives after the window has been
    // destroyed.
    void Quit() { PostThreadMessageW(threadId, WM_QUIT, 0, 0); }
    void Join() { thread.join(); }

    bool started = false;
    HWND window = nullptr;
    DWORD threadId = 0;

private:
    // Declared before the thread, like the result fields. Members are initialised in declaration
    // order, and the new thread uses them straight away.
    Latch ready;
    std::thread thread;
};

bool ClassRegistered()
{
    // Registering again fails only while the class exists.
    WNDCLASSW probe = {};
    probe.lpfnWndProc = DefWindowProcW;
    probe.hInstance = GetModuleHandleW(nullptr);
    probe.lpszClassName = kNotifyWindowClass;
    if (RegisterClassW(&probe) == 0) return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    // The probe succeeded and so created the class itself. Left registered, it would occupy the
    // name for the next start-up.
    UnregisterClassW(kNotifyWindowClass, GetModuleHandleW(nullptr));
    return false;
}

// Log lines that say the library stays loaded.
int KeptLoadedLines()
{
    int count = 0;
    for (const std::string& line : test::LogLines()) count += line.find("stays loaded") != std::string::npos;
    return count;
}

class ShutDownFromAnotherThread : public test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        MetaHost = &runtime.meta;
    }
    fake::Runtime runtime;
};

TEST_F(ShutDownFromAnotherThread, TheWindowsOwnThreadDestroysItAfterQuit)
{
    UiThread ui(UiThread::Pump);
    ASSERT_TRUE(ui.started);
    ASSERT_NE(ui.window, nullptr);
    ASSERT_NE(ui.threadId, GetCurrentThreadId());
    bool windowAtQuit = false;
    runtime.host.onCommand = [&](const std::string& command) {
        if (command == "quit") windowAtQuit = IsWindow(ui.window) != FALSE;
    };
    // Drops the start-up calls, so that the comparison below sees shut-down alone.
    runtime.journal.calls.clear();

    UnloadPlugin();

    EXPECT_TRUE(windowAtQuit) << "\"quit\" goes out while the window still exists";
    EXPECT_FALSE(IsWindow(ui.window));
    EXPECT_EQ(NotifyWindow, nullptr);
    EXPECT_FALSE(ClassRegistered()) << "the class goes with its window";
    EXPECT_EQ(runtime.journal.calls, (std::vector<std::string>{"Execute quit", "Stop", "Release RuntimeInfo",
                                                               "Release RuntimeHost", "Release MetaHost"}));
    ui.Quit();
}

TEST_F(ShutDownFromAnotherThread, AWindowThreadThatDoesNotAnswerKeepsWindowClassAndLibrary)
{
    Latch carryOn;
    bool aliveAfterPumping = false;
    UiThread ui([&] {
        carryOn.Wait();
        // The close request was withdrawn when shut-down stopped waiting.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        aliveAfterPumping = IsWindow(NotifyWindow) != FALSE;
        DestroyNotifyWindow();
    });
    // However the test ends, the thread goes on and ends.
    struct OpenAtEnd {
        Latch& latch;
        ~OpenAtEnd() { latch.Open(); }
    } openAtEnd{carryOn};
    ASSERT_NE(ui.window, nullptr);
    runtime.journal.calls.clear();

    UnloadPlugin();

    EXPECT_TRUE(IsWindow(ui.window));
    EXPECT_EQ(NotifyWindow, ui.window) << "cleared only when the window is gone";
    EXPECT_TRUE(ClassRegistered());
    EXPECT_EQ(KeptLoadedLines(), 1);
    // The runtime is stopped and released all the same; the meta host stays
    // with the library that stays.
    EXPECT_EQ(runtime.journal.calls, (std::vector<std::string>{"Execute quit", "Stop", "Release RuntimeInfo",
                                                               "Release RuntimeHost"}));
    EXPECT_EQ(RuntimeHost, nullptr);
    EXPECT_EQ(MetaHost, &runtime.meta);

    carryOn.Open();
    ui.Join();
    EXPECT_TRUE(aliveAfterPumping);
    EXPECT_FALSE(IsWindow(ui.window));
    EXPECT_EQ(NotifyWindow, nullptr);
    EXPECT_FALSE(ClassRegistered());
}

// The host loads the library again after such a shut-down and gets the same
// library, which was never unloaded: its next start-up starts as the first
// did, with the text and flags of a fresh load, and a window of its own.
TEST_F(ShutDownFromAnotherThread, AfterAShutDownThatKeptTheLibraryTheNextStartUpWorks)
{
    Latch carryOn;
    UiThread stuck([&] { carryOn.Wait(); });
    struct OpenAtEnd {
        Latch& latch;
        ~OpenAtEnd() { latch.Open(); }
    } openAtEnd{carryOn};
    ASSERT_TRUE(stuck.started);
    {
        STATE_LOCK();
        CurrentText = String(TEXT("点歌 晴天"));
        TextChanged = false;
        SettingsChanged = true;
    }
    UnloadPlugin();
    ASSERT_EQ(KeptLoadedLines(), 1);
    ASSERT_TRUE(IsWindow(stuck.window));

    runtime.journal.calls.clear();
    ClearRecordedMessageBoxes();
    ClearRegisteredSourceClasses();
    UiThread again(UiThread::Pump);
    struct QuitAtEnd {
        UiThread& ui;
        ~QuitAtEnd() { ui.Quit(); }
    } quitAtEnd{again};
    EXPECT_TRUE(again.started);
    // Only the messages of the first start-up: this folder has no component files.
    std::vector<std::string> codes;
    for (const std::string& text : test::MessageBoxTexts()) codes.push_back(text.substr(0, 12));
    EXPECT_EQ(codes, (std::vector<std::string>{"错误码126", "错误码125"}));
    ASSERT_NE(again.window, nullptr);
    EXPECT_NE(again.window, stuck.window);
    EXPECT_EQ(runtime.journal.calls,
              (std::vector<std::string>{"GetRuntime v4.0.30319", "GetInterface", "Start",
                                        "Execute " + test::Utf8(FormatInitCommand(again.window).c_str())}));
    EXPECT_EQ(RegisteredSourceClasses().size(), 1u);
    {
        STATE_LOCK();
        EXPECT_EQ(test::Utf8(CurrentText.c_str()), test::Utf8(HintText.c_str()));
        EXPECT_TRUE(TextChanged);
        EXPECT_FALSE(SettingsChanged);
    }

    // Its own shut-down, on a thread that answers, takes its window.
    runtime.journal.calls.clear();
    UnloadPlugin();
    EXPECT_FALSE(IsWindow(again.window));
    EXPECT_EQ(runtime.journal.calls, (std::vector<std::string>{"Execute quit", "Stop", "Release RuntimeInfo",
                                                               "Release RuntimeHost", "Release MetaHost"}));
    EXPECT_EQ(MetaHost, nullptr);
    carryOn.Open();
    stuck.Join();
    EXPECT_FALSE(IsWindow(stuck.window)) << "the first window went with its thread";
}

TEST_F(ShutDownFromAnotherThread, AWindowGoneWithItsThreadIsForgottenAndItsClassUnregistered)
{
    // The empty callback lets the thread end right after start-up, leaving NotifyWindow with the
    // handle of a window that no longer exists.
    UiThread ui([] {});
    ui.Join();
    ASSERT_NE(ui.window, nullptr);
    ASSERT_FALSE(IsWindow(ui.window)) << "a thread's windows end with it";

    UnloadPlugin();

    EXPECT_EQ(NotifyWindow, nullptr);
    EXPECT_FALSE(ClassRegistered());
    EXPECT_EQ(KeptLoadedLines(), 0);
}

TEST_F(ShutDownFromAnotherThread, OnTheWindowsOwnThreadTheWindowGoesAtOnce)
{
    ASSERT_TRUE(LoadPlugin());
    // Copied because UnloadPlugin clears NotifyWindow, and the old handle is needed afterwards.
    const HWND window = NotifyWindow;
    ASSERT_NE(window, nullptr);
    bool windowAtQuit = false;
    runtime.host.onCommand = [&](const std::string& command) {
        if (command == "quit") windowAtQuit = IsWindow(window) != FALSE;
    };
    UnloadPlugin();
    EXPECT_TRUE(windowAtQuit) << "\"quit\" goes out while the window still exists";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(NotifyWindow, nullptr);
    EXPECT_FALSE(ClassRegistered());
}

}  // namespace
