// Window classes and windows: registration, creation, destruction, lookup,
// the default procedure, stock resources.
#include <string_view>
#include <thread>
#include <vector>

#include "window_test_support.h"

using win32test::ScopedClass;

namespace {

// Checks the window layer mainly through the exact sequence of messages that a window procedure
// receives. The procedures append a Call to the global vector and then pass the message on, so
// nested messages appear in the order they began. Tests clear that vector just before the step
// they examine and compare it as a whole, which makes an extra or missing message fail. Error
// checks set the last error to a known value first, so that a code left by an earlier call cannot
// satisfy them.
struct Call {
    HWND window;
    UINT message;
    bool operator==(const Call&) const = default;
};

std::vector<Call> calls;
LPVOID lastCreateParam = nullptr;
// Returned for WM_CREATE: 0 lets creation go on, -1 makes it fail.
LRESULT createAnswer = 0;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before anything else, because the default procedure can send further messages that
    // must come later in the list. The vector has no lock, so two threads must not record at the
    // same time.
    calls.push_back({window, message});
    if (message == WM_CREATE) {
        lastCreateParam = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
        return createAnswer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive each test, so whatever an earlier one recorded or refused has to be
        // reset here.
        calls.clear();
        createAnswer = 0;
        lastCreateParam = nullptr;
    }
};

TEST_F(WindowsTest, ClassIsRegisteredOncePerInstance)
{
    ScopedClass first(u"Test Class", recordingProc);
    ASSERT_NE(first.atom(), 0);

    WNDCLASSW again{};
    again.lpfnWndProc = recordingProc;
    again.hInstance = GetModuleHandleW(nullptr);
    again.lpszClassName = u"test CLASS";  // names ignore case
    SetLastError(0);
    EXPECT_EQ(RegisterClassW(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    SetLastError(0);
    EXPECT_EQ(IsolationAwareRegisterClassW(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    int otherModule = 0;
    // The address of a local serves only as an instance value that differs from the module's own.
    again.hInstance = reinterpret_cast<HINSTANCE>(&otherModule);
    const ATOM other = RegisterClassW(&again);
    EXPECT_NE(other, 0);
    EXPECT_NE(other, first.atom());
    // Removes only the class of the other instance; the first one stays for its ScopedClass to
    // unregister.
    EXPECT_TRUE(UnregisterClassW(u"Test Class", again.hInstance));
}

TEST_F(WindowsTest, ClassCannotGoWhileItHasWindows)
{
    ScopedClass windowClass(u"Busy Class", recordingProc);
    HWND window = windowClass.create();
    ASSERT_NE(window, nullptr);
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassW(u"Busy Class", GetModuleHandleW(nullptr)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassW(u"Busy Class", GetModuleHandleW(nullptr)));
    SetLastError(0);
    // The class is already gone here, so the error changes from "has windows" to "does not exist".
    EXPECT_FALSE(UnregisterClassW(u"Busy Class", GetModuleHandleW(nullptr)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(WindowsTest, UnknownClassFailsCreation)
{
    // Both entry points must have the same signature, otherwise the braced list has no common type
    // to loop over.
    for (auto create : {&CreateWindowExW, &IsolationAwareCreateWindowExW}) {
        SetLastError(0);
        EXPECT_EQ(create(0, u"No Such Class", u"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                         nullptr),
                  nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    }
    // Registered for another instance: not found either.
    ScopedClass windowClass(u"Instance Class", recordingProc);
    int otherModule = 0;
    EXPECT_EQ(CreateWindowExW(0, u"Instance Class", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                              reinterpret_cast<HINSTANCE>(&otherModule), nullptr),
              nullptr);
    // Neither failed creation may have reached recordingProc, not even with WM_NCCREATE.
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowsTest, LifecycleMessagesAndHandles)
{
    ScopedClass windowClass(u"Lifecycle", recordingProc);
    int param = 0;
    // The address of param is passed through CREATESTRUCTW into lastCreateParam, so a lost or
    // replaced pointer shows.
    HWND window = windowClass.create(u"Title", nullptr, &param);
    ASSERT_NE(window, nullptr);
    const auto value = reinterpret_cast<std::uintptr_t>(window);
    EXPECT_GE(value, 0x10000u);
    EXPECT_LE(value, 0x7FFFFFFFu);  // fits a signed 32-bit number
    EXPECT_EQ(lastCreateParam, &param);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(calls, (std::vector<Call>{{window, WM_NCCREATE}, {window, WM_CREATE}}));

    // Drops the creation messages so that the next comparison sees destruction alone.
    calls.clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(calls, (std::vector<Call>{{window, WM_DESTROY}, {window, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(window));
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    HWND next = windowClass.create();
    EXPECT_NE(next, window);  // not reused at once
    EXPECT_TRUE(DestroyWindow(next));
}

TEST_F(WindowsTest, RefusedCreationLeavesNoWindow)
{
    ScopedClass windowClass(u"Refusing", recordingProc);
    // Refuses in WM_CREATE, after WM_NCCREATE has already been accepted, so the half-made window
    // has to be torn down again.
    createAnswer = -1;
    EXPECT_EQ(windowClass.create(), nullptr);
    ASSERT_EQ(calls.size(), 4u);
    // create() returned null, so the handle of the attempt can only be taken from the recorded
    // messages.
    const HWND attempted = calls[0].window;
    EXPECT_EQ(calls, (std::vector<Call>{{attempted, WM_NCCREATE},
                                        {attempted, WM_CREATE},
                                        {attempted, WM_DESTROY},
                                        {attempted, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(attempted));
    EXPECT_TRUE(UnregisterClassW(u"Refusing", GetModuleHandleW(nullptr)));  // no window counted
}

TEST_F(WindowsTest, CloseThroughTheDefaultProcedureDestroys)
{
    ScopedClass windowClass(u"Closing", recordingProc);
    HWND window = windowClass.create();
    calls.clear();
    // A send within the same thread calls the procedure directly, so the whole destruction is over
    // when it returns and no message loop is needed.
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(calls, (std::vector<Call>{{window, WM_CLOSE}, {window, WM_DESTROY}, {window, WM_NCDESTROY}}));
    EXPECT_EQ(DefWindowProcW(nullptr, WM_USER + 5, 1, 2), 0);
}

TEST_F(WindowsTest, ClassInfoAndWindowLongsGiveBackWhatWasRegisteredAndCreated)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Registered by hand because ScopedClass fills in only the procedure, instance and name. The
    // test therefore has to unregister the class itself at the end.
    WNDCLASSW windowClass{};
    windowClass.style = 0x23;
    windowClass.lpfnWndProc = recordingProc;
    // The two extra sizes differ, so a mix-up between them would be seen when they are read back.
    windowClass.cbClsExtra = 8;
    windowClass.cbWndExtra = 16;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = u"Menu";
    windowClass.lpszClassName = u"Described";
    ASSERT_NE(RegisterClassW(&windowClass), 0);

    WNDCLASSW read{};
    ASSERT_TRUE(GetClassInfoW(instance, u"described", &read)) << "names compare without case";
    EXPECT_EQ(read.style, 0x23u);
    EXPECT_EQ(read.lpfnWndProc, &recordingProc);
    EXPECT_EQ(read.cbClsExtra, 8);
    EXPECT_EQ(read.cbWndExtra, 16);
    EXPECT_EQ(read.hInstance, instance);
    EXPECT_EQ(read.hIcon, windowClass.hIcon);
    EXPECT_EQ(read.hCursor, windowClass.hCursor);
    EXPECT_EQ(read.hbrBackground, windowClass.hbrBackground);
    ASSERT_NE(read.lpszMenuName, nullptr);
    // Compares the text and not the pointer, since the name may come back from another place than
    // the literal.
    EXPECT_EQ(std::u16string(read.lpszMenuName), u"Menu");
    SetLastError(0);
    // The name matches, but the instance does not, and that alone must make the lookup fail.
    EXPECT_FALSE(GetClassInfoW(reinterpret_cast<HINSTANCE>(0x1234), u"Described", &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));

    // The menu argument 0x77 is expected back as GWLP_ID, and 0x100 as the extended style.
    HWND window = CreateWindowExW(0x100, u"Described", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10,
                                  nullptr, reinterpret_cast<HMENU>(0x77), instance, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), 0x100);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(instance));
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&recordingProc));
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_ID), 0x77);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), nullptr);
    // Style 0 lacks WS_VISIBLE, so this window counts as hidden although its parent is visible.
    HWND child = CreateWindowExW(0, u"Described", u"", 0, 0, 0, 1, 1, window, nullptr, instance, nullptr);
    EXPECT_EQ(GetParent(child), window);
    EXPECT_FALSE(IsWindowVisible(child));
    SetLastError(0);
    // 0 is also a valid value for a window long, so only the last error tells a bad index from a
    // real answer.
    EXPECT_EQ(GetWindowLongPtrW(window, 12345), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    // Takes the child along as well; with either window left, the class could not be unregistered
    // below.
    DestroyWindow(window);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), 0);
    EXPECT_TRUE(UnregisterClassW(u"Described", instance));
}

TEST_F(WindowsTest, ChildrenGoWithTheirParent)
{
    ScopedClass windowClass(u"Family", recordingProc);
    HWND parent = windowClass.create();
    HWND child = windowClass.create(u"", parent);
    ASSERT_NE(child, nullptr);
    // The expected order is nested: the parent hears WM_DESTROY first, the child then goes
    // completely, and the parent's WM_NCDESTROY closes the sequence.
    calls.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(calls,
              (std::vector<Call>{
                  {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
    SetLastError(0);
    // The parent's handle is dead by now, and creation must report that instead of making a
    // top-level window.
    EXPECT_EQ(windowClass.create(u"", parent), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowsTest, FindWindowSeesTopLevelWindowsOnly)
{
    ScopedClass notify(u"MirovanMusic Message-Only-Window", recordingProc);
    ScopedClass other(u"Other", recordingProc);
    HWND window = notify.create(u"MirovanMusic Message-Only-Window");
    HWND titled = other.create(u"Some Title");
    HWND child = other.create(u"Child Title", window);
    // HWND_MESSAGE as parent makes a message-only window, which FindWindowW must pass over like a
    // child.
    HWND messageOnly = other.create(u"Hidden Title", HWND_MESSAGE);
    ASSERT_TRUE(window && titled && child && messageOnly);

    struct Lookup {
        LPCWSTR className;
        LPCWSTR title;
        HWND expected;
    };
    // A null class or title is not compared, while two given values must both match: "Other" with
    // the first window's title finds nothing, although each exists on its own. The last row passes
    // the class atom in place of its name.
    const Lookup lookups[] = {
        {u"MirovanMusic Message-Only-Window", nullptr, window},
        {u"mirovanmusic message-only-window", nullptr, window},
        {nullptr, u"MirovanMusic Message-Only-Window", window},
        {u"MirovanMusic Message-Only-Window", u"MirovanMusic Message-Only-Window", window},
        {u"Other", nullptr, titled},
        {nullptr, u"Some Title", titled},
        {u"Other", u"MirovanMusic Message-Only-Window", nullptr},
        {nullptr, u"Child Title", nullptr},
        {nullptr, u"Hidden Title", nullptr},
        {u"No Such Class", nullptr, nullptr},
        {MAKEINTATOM(notify.atom()), nullptr, window},
    };
    for (const Lookup& lookup : lookups)
        EXPECT_EQ(FindWindowW(lookup.className, lookup.title), lookup.expected);
    // With no criteria any top-level window will do, so the test asks only for some handle and not
    // for a particular one.
    EXPECT_NE(FindWindowW(nullptr, nullptr), nullptr);

    DestroyWindow(messageOnly);
    DestroyWindow(titled);
    // Destroys the child too, so both classes are free of windows when their ScopedClass objects
    // end.
    DestroyWindow(window);
    EXPECT_EQ(FindWindowW(u"MirovanMusic Message-Only-Window", nullptr), nullptr);
}

TEST_F(WindowsTest, WindowBelongsToTheCreatingThread)
{
    ScopedClass windowClass(u"Owned", recordingProc);
    HWND window = windowClass.create();
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(window, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());

    // Both start with the opposite of what is expected, so a thread that stored nothing would fail
    // the test.
    BOOL destroyedElsewhere = TRUE;
    DWORD error = 0;
    std::thread([&] {
        destroyedElsewhere = DestroyWindow(window);
        // Has to be read on this thread, because the last error is kept per thread.
        error = GetLastError();
    }).join();
    EXPECT_FALSE(destroyedElsewhere);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(window));

    SetLastError(0);
    // The process pointer may be null when only the thread identifier is wanted.
    EXPECT_EQ(GetWindowThreadProcessId(win32test::windowHandle(0x12345678), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(window);
}

TEST_F(WindowsTest, WindowsEndWithTheirThread)
{
    // With a null procedure nothing is recorded, so calls is not touched from the second thread.
    ScopedClass windowClass(u"Thread Bound", nullptr);
    HWND window = nullptr;
    std::thread([&] { window = windowClass.create(); }).join();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindow(window));
    // Succeeds only if the end of the thread also released the window's hold on the class.
    EXPECT_TRUE(UnregisterClassW(windowClass.name(), GetModuleHandleW(nullptr)));
}

LRESULT CALLBACK reentrantProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    calls.push_back({window, message});
    // Only the title "outer" creates another window. The inner one arrives here with its own
    // WM_CREATE but a different title, which stops the recursion after one level.
    if (message == WM_CREATE &&
        std::u16string_view(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpszName) == u"outer") {
        // Creating and messaging from inside a procedure.
        HWND inner = CreateWindowExW(0, u"Reentrant", u"inner", 0, 0, 0, 0, 0, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        SendMessageW(inner, WM_USER, 1, 0);
        DestroyWindow(inner);
    }
    // Sends to a window that is already being destroyed; the message must still reach its
    // procedure before WM_NCDESTROY.
    if (message == WM_DESTROY) SendMessageW(window, WM_USER, 2, 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(WindowsTest, ProceduresMayReenterTheLayer)
{
    ScopedClass windowClass(u"Reentrant", reentrantProc);
    HWND outer = windowClass.create(u"outer");
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(DestroyWindow(outer));
    // outer NCCREATE, CREATE (inner NCCREATE, CREATE, USER, DESTROY, USER, NCDESTROY), DESTROY, USER,
    // NCDESTROY
    ASSERT_EQ(calls.size(), 11u);
    // Indices 0 and 1 are the outer creation and 2 and 3 the inner one, so 4 is the WM_USER sent
    // to the inner window from within the outer WM_CREATE.
    EXPECT_EQ(calls[4].message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(calls.back(), (Call{outer, WM_NCDESTROY}));
    // Entry 2 is the inner window's WM_NCCREATE, the only place where the test can get its handle.
    EXPECT_FALSE(IsWindow(calls[2].window));
}

TEST(StockResources, HaveDistinctNonNullHandles)
{
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    HCURSOR cursor = LoadCursorW(nullptr, IDC_CROSS);
    HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
    EXPECT_NE(icon, nullptr);
    EXPECT_NE(cursor, nullptr);
    EXPECT_NE(brush, nullptr);
    // Cast to void* so that handles of different types can be compared.
    EXPECT_NE(static_cast<void*>(icon), static_cast<void*>(cursor));
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), cursor);
    // Loading the same stock icon again must give the same handle, not a new one.
    EXPECT_EQ(LoadIconW(nullptr, IDI_APPLICATION), icon);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), brush);
    // Numbers without a stock object or icon must give null rather than some default handle.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

}  // namespace
