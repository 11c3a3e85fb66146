// The notification path through real windows: WM_COPYDATA sent from another
// thread and from another process reaches the window procedure on the
// window's own thread, through windows made with the isolation-aware calls;
// ANSI payloads convert with the system's code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winshim/module_activation.h"

namespace {

// Windows are found by class name across every process of the desktop: the
// name is this process's own, so that runs in parallel never meet.
const std::wstring kClassNameText = L"MirovanMusic Test Window " + std::to_wstring(GetCurrentProcessId());
// Points into the string above, which is initialized first because it is defined first; the
// pointer holds as long as that string is not changed.
const wchar_t* const kClassName = kClassNameText.c_str();

// What the window procedure saw.
struct Received {
    // One WM_COPYDATA as it was handled: dwData, a copy of the bytes, and the thread the procedure
    // ran on.
    ULONG_PTR code = 0;
    std::string payload;
    DWORD thread = 0;
};

// Shared by the window's thread, which writes, and the test's thread, which reads. The mutex
// guards the messages. The context flag is set without it during window creation, before the
// constructor of WindowThread gets the handle and returns, so a test may read it afterwards. The
// recorder must outlive the window, which keeps its address.
struct Recorder {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Received> messages;
    bool ownContextDuringCreate = false;
};

// The recorder arrives as the creation parameter and is kept in the window's user data. Messages
// that come before WM_NCCREATE find a null pointer there, which does no harm because they go to
// DefWindowProcW without using it.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        // Stores the pointer and then goes on to the switch, so DefWindowProcW still handles
        // WM_NCCREATE; its TRUE is what lets the creation continue.
        if (message == WM_NCCREATE) {
            auto* recorder = static_cast<Recorder*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(recorder));
            HANDLE active = nullptr;
            // The call also succeeds under the default context but then gives a null handle, so
            // the handle is tested as well. A handle that is not null carries a reference, which
            // has to be released.
            if (GetCurrentActCtx(&active) && active != nullptr) {
                recorder->ownContextDuringCreate = true;
                ReleaseActCtx(active);
            }
        }
        auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
            case WM_COPYDATA: {
                const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                Received received;
                received.code = data->dwData;
                // The sender's memory is valid only while the message is handled, so the bytes are
                // copied. The explicit size keeps NULs, including a terminating one; a null
                // pointer leaves the payload empty.
                if (data->lpData != nullptr)
                    received.payload.assign(static_cast<const char*>(data->lpData), data->cbData);
                received.thread = GetCurrentThreadId();
                {
                    // The lock ends with this block, so the waiting thread can take the mutex as
                    // soon as it is notified.
                    std::scoped_lock lock(recorder->mutex);
                    recorder->messages.push_back(received);
                }
                recorder->arrived.notify_all();
                return 0;
            }
            case WM_DESTROY:
                // Ends the GetMessageW loop of the window's thread; the join in the destructor of
                // WindowThread depends on it.
                PostQuitMessage(0);
                return 0;
            default:
                return DefWindowProcW(window, message, wParam, lParam);
        }
    } catch (...) {
        // A C++ exception must not travel through the system code that called this procedure, so
        // it ends here with the answer 0.
        return 0;
    }
}

// A top-level window of kClassName on a thread of its own that pumps messages.
class WindowThread {
public:
    // Messages go to the thread that created the window, so the new thread registers the class,
    // creates the window and pumps. The constructor waits for the handle; when it returns, window
    // is set, or null if creation failed, and threadId is set too.
    WindowThread()
    {
        std::promise<HWND> created;
        std::future<HWND> result = created.get_future();
        thread = std::thread([this, &created] {
            threadId = GetCurrentThreadId();
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = RecordingProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kClassName;
            IsolationAwareRegisterClassW(&windowClass);
            const HWND made = IsolationAwareCreateWindowExW(
                0, kClassName, kClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), &recorder);
            // Set before the null test, so that a failed creation does not leave the constructor
            // waiting.
            created.set_value(made);
            // Without a window no WM_DESTROY would come to end the loop, and the join would hang.
            if (made == nullptr) return;
            MSG message;
            // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        });
        window = result.get();
    }
    // Only the owning thread may destroy a window, so WM_CLOSE is posted to it. DefWindowProcW
    // then destroys the window, WM_DESTROY posts the quit message, the loop ends and the join
    // returns. The class is unregistered last, since that fails while a window of it exists; the
    // next WindowThread registers the same name again.
    ~WindowThread()
    {
        if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
        thread.join();
        UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    }
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // Waits for the n-th message; false when it does not come in 30 s.
    bool WaitFor(std::size_t count)
    {
        // The predicate is tested before waiting, so messages that came earlier count, and a
        // spurious wake-up does not end the wait.
        std::unique_lock lock(recorder.mutex);
        return recorder.arrived.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return recorder.messages.size() >= count; });
    }
    // Returns a copy, so the caller holds no lock. An index that has not arrived yet throws
    // std::out_of_range, so wait for index + 1 messages first.
    Received Message(std::size_t index)
    {
        std::scoped_lock lock(recorder.mutex);
        return recorder.messages.at(index);
    }

    // Neither this nor threadId changes after construction, so tests read both without the mutex.
    HWND window = nullptr;
    DWORD threadId = 0;
    Recorder recorder;

private:
    std::thread thread;
};

std::wstring Hex(const std::string& bytes)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring hex;
    // As unsigned char, 0xD6 splits into 13 and 6 and gives "D6"; a negative value would index
    // outside the table.
    for (unsigned char byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

// Runs copydata_sender.exe beside this program; its exit status, or -1.
int RunSender(const std::wstring& arguments)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    // The + 1 keeps the separator. If there were none, npos + 1 would wrap to 0 and leave the bare
    // file name.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"copydata_sender.exe";
    // The arguments are appended as they are, so callers must quote those that hold spaces.
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    DWORD status = static_cast<DWORD>(-1);
    // A blocking wait is enough here, because the receiving window is pumped by its own thread. On
    // a timeout the status stays -1.
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";  // 中文 in code page 936

// The first call measures and the second fills. The size is passed explicitly, so no terminator is
// added: the seven bytes of "ab " and the Chinese sample give five characters under 936 and seven
// under 1252. Empty input gives an empty string.
std::wstring FromAnsi(const std::string& bytes)
{
    const int length =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

// The code page this run was started for (MIROVAN_EXPECTED_ACP), or 0.
UINT ExpectedAnsiCodePage()
{
    wchar_t value[16] = {};
    if (GetEnvironmentVariableW(L"MIROVAN_EXPECTED_ACP", value, 16) == 0) return 0;
    return static_cast<UINT>(_wtoi(value));
}

// ---------------------------------------------------------------------------
TEST(CopyDataTest, FromAnotherThreadReachesTheProcedureOnTheWindowsThread)
{
    WindowThread owner;
    ASSERT_NE(owner.window, nullptr) << "CreateWindowExW failed: " << GetLastError();

    std::string payload = "hello|world";
    payload.push_back('\0');
    COPYDATASTRUCT data = {};
    data.dwData = 101;
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = payload.data();
    // Returns only after the procedure has run on the other thread, so 0 is the procedure's own
    // answer. This thread need not pump, as it does not own the window.
    EXPECT_EQ(SendMessageW(owner.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);

    ASSERT_TRUE(owner.WaitFor(1));
    const Received received = owner.Message(0);
    EXPECT_EQ(received.code, 101u);
    // Compares all 12 bytes, the 11 characters and the NUL counted in cbData.
    EXPECT_EQ(received.payload, payload);
    EXPECT_EQ(received.thread, owner.threadId);
    EXPECT_NE(received.thread, GetCurrentThreadId());
}

TEST(CopyDataTest, FromAnotherProcessArrivesIntact)
{
    WindowThread owner;
    ASSERT_NE(owner.window, nullptr) << "CreateWindowExW failed: " << GetLastError();

    // Mixes spaces, a percent sign and bytes above 0x7F, which would be at risk as plain
    // command-line text; the hex form avoids that.
    const std::string line = "Song: " + kChineseGbk + " 100%";
    // The class name contains spaces and must be quoted to stay one argument.
    ASSERT_EQ(RunSender(std::wstring(L"\"") + kClassName + L"\" 1 " + Hex(line)), 0);
    ASSERT_TRUE(owner.WaitFor(1));
    const Received received = owner.Message(0);
    EXPECT_EQ(received.code, 1u);
    EXPECT_EQ(received.payload, line + '\0') << "the bytes and the terminating NUL";
    EXPECT_EQ(received.thread, owner.threadId);
}

TEST(CopyDataTest, SenderFindsNoWindowOnceItIsGone)
{
    {
        // Destroyed at the end of this block, which closes the window and joins its thread, so the
        // window is gone before the sender starts.
        WindowThread owner;
    }
    // The status 2 comes from the sender itself; -1 would mean it did not start or did not finish
    // in time.
    EXPECT_EQ(RunSender(std::wstring(L"\"") + kClassName + L"\" 1 41"), 2);
}

// ---------------------------------------------------------------------------
TEST(AnsiCodePageTest, RunsUnderTheCodePageItWasStartedFor)
{
    const UINT expected = ExpectedAnsiCodePage();
    if (expected == 0) GTEST_SKIP() << "MIROVAN_EXPECTED_ACP not set";
    EXPECT_EQ(GetACP(), expected);
}

TEST(AnsiCodePageTest, ChineseTextConvertsByTheAnsiCodePage)
{
    const std::wstring wide = FromAnsi("ab " + kChineseGbk);
    if (GetACP() == 936) {
        EXPECT_EQ(wide, L"ab 中文");
    } else {
        // There is no expected text for other code pages, so the test fails here under any but 936
        // and 1252.
        ASSERT_EQ(GetACP(), 1252u);
        EXPECT_EQ(wide, L"ab \u00D6\u00D0\u00CE\u00C4") << "one character a byte";
    }
}

// ---------------------------------------------------------------------------
// The isolation-aware calls in a module's context.
class IsolationAwareTest : public testing::Test {
protected:
    // The class belongs to this program's module, which is also where Registered and Unregister
    // look. The name is not copied and must stay valid until registration.
    static WNDCLASSW ClassNamed(const wchar_t* name)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        return windowClass;
    }
    static bool Registered(const wchar_t* name)
    {
        WNDCLASSW found = {};
        return GetClassInfoW(GetModuleHandleW(nullptr), name, &found) != 0;
    }
    static void Unregister(const wchar_t* name) { UnregisterClassW(name, GetModuleHandleW(nullptr)); }

    // A library of this build: with no manifest, or with a broken one.
    static HMODULE Library(const wchar_t* name)
    {
        HMODULE module = LoadLibraryW(name);
        EXPECT_NE(module, nullptr) << "LoadLibraryW failed: " << GetLastError();
        return module;
    }
};

TEST_F(IsolationAwareTest, ModuleManifestMakesTheContextActiveDuringTheCall)
{
    WindowThread owner;
    ASSERT_NE(owner.window, nullptr);
    // The procedure set this flag inside IsolationAwareCreateWindowExW, so it shows the context
    // during the call itself.
    EXPECT_TRUE(owner.recorder.ownContextDuringCreate);

    winshim::ModuleActivation activation(winshim::CurrentModule());
    EXPECT_TRUE(activation.Active());
    EXPECT_TRUE(activation.OwnContext()) << "this program carries manifest resource 2";
}

TEST_F(IsolationAwareTest, OutsideTheCallsTheDefaultContextIsActive)
{
    HANDLE active = nullptr;
    // A null handle stands for the default context, so success with null is the expected result.
    ASSERT_TRUE(GetCurrentActCtx(&active));
    EXPECT_EQ(active, nullptr);
    if (active != nullptr) ReleaseActCtx(active);
}

TEST_F(IsolationAwareTest, LastErrorOfTheCallSurvivesTheDeactivation)
{
    const WNDCLASSW windowClass = ClassNamed(L"MirovanMusic Twice");
    ASSERT_NE(IsolationAwareRegisterClassW(&windowClass), 0);
    // Cleared so that the error read below must come from the second registration, not from an
    // earlier call.
    SetLastError(0);
    EXPECT_EQ(IsolationAwareRegisterClassW(&windowClass), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    Unregister(L"MirovanMusic Twice");

    // The same failure, plainly and isolation-aware: the same last error.
    SetLastError(0);
    ASSERT_EQ(CreateWindowExW(0, L"MirovanMusic No Such Class", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr),
              nullptr);
    // The plain call sets the reference value, so the test does not depend on a particular error
    // number.
    const DWORD plainError = GetLastError();
    ASSERT_NE(plainError, 0u);
    SetLastError(0);
    EXPECT_EQ(IsolationAwareCreateWindowExW(0, L"MirovanMusic No Such Class", L"", 0, 0, 0, 10, 10, nullptr,
                                            nullptr, GetModuleHandleW(nullptr), nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), plainError);
}

TEST_F(IsolationAwareTest, ModuleWithoutManifestUsesTheDefaultContext)
{
    const HMODULE plain = Library(L"isolation_plain.dll");
    ASSERT_NE(plain, nullptr);
    {
        // The inner block ends this activation before the registration below, which therefore has
        // to set up its own. Active without a context of its own means the call may go ahead under
        // the default one.
        winshim::ModuleActivation activation(plain);
        EXPECT_TRUE(activation.Active());
        EXPECT_FALSE(activation.OwnContext());
    }
    // The class is registered for this program's module, not for the library, which only supplies
    // the context.
    const WNDCLASSW windowClass = ClassNamed(L"MirovanMusic Plain");
    EXPECT_NE(winshim::RegisterClassInContext(plain, &windowClass), 0);
    EXPECT_TRUE(Registered(L"MirovanMusic Plain"));
    Unregister(L"MirovanMusic Plain");
    FreeLibrary(plain);
}

TEST_F(IsolationAwareTest, BrokenManifestMeansTheCallIsNotMade)
{
    const HMODULE broken = Library(L"isolation_broken.dll");
    ASSERT_NE(broken, nullptr);
    {
        winshim::ModuleActivation activation(broken);
        EXPECT_FALSE(activation.Active());
        EXPECT_NE(GetLastError(), 0u) << "the reason is left in the last error";
    }
    const WNDCLASSW windowClass = ClassNamed(L"MirovanMusic Broken");
    EXPECT_EQ(winshim::RegisterClassInContext(broken, &windowClass), 0);
    // Shows that the registration was skipped, not merely reported as failed.
    EXPECT_FALSE(Registered(L"MirovanMusic Broken"));
    // "Static" is a system class that exists, so a null window here cannot come from an unknown
    // class name.
    EXPECT_EQ(winshim::CreateWindowInContext(broken, 0, L"Static", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                             GetModuleHandleW(nullptr), nullptr),
              nullptr);
    FreeLibrary(broken);
}

}  // namespace
