// Sent and posted messages: same thread, across threads, while the target
// goes away, between two threads that send to each other.
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstring>
#include <string>
#include <thread>

#include "window_test_support.h"

using win32test::ScopedClass;
using win32test::Signal;

namespace {

// Differs from the 0 that a failed SendMessageW returns, so a probe that reached no window cannot
// pass for an answered one.
constexpr LRESULT probeAnswer = 1;

LRESULT CALLBACK probeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_USER ? probeAnswer : DefWindowProcW(window, message, wParam, lParam);
}

// A thread that sends one message. While it waits for the answer it answers
// probes sent to a window of its own: an answered probe proves that its
// message has reached the target's queue and is still waiting there.
class Sender {
public:
    // Returns once probe_ exists, so waitUntilBlocked always has a window to ask. The send itself
    // may not have started by then; a test that needs the message to be waiting must call
    // waitUntilBlocked first.
    Sender(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Started in the body, not in the initializer list: thread_ is declared before the members
        // the lambda uses, and these must be initialized before the thread runs. The lambda holds
        // this, which is why the class cannot be copied.
        thread_ = std::thread([=, this] {
            probe_ = CreateWindowExW(0, u"Probe", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
            ready_.set();
            result_ = SendMessageW(target, message, wParam, lParam);
            // Read before DestroyWindow, which could replace the thread's last error.
            error_ = GetLastError();
            finished_ = true;
            // A window can only be destroyed by the thread that created it, so the probe has to go
            // here and not in the destructor.
            DestroyWindow(probe_);
        });
        ready_.wait();
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender()
    {
        // Covers a test that returns early from a failed ASSERT: destroying a std::thread that is
        // still joinable ends the process.
        if (thread_.joinable()) thread_.join();
    }

    // Call from a thread that does not own the target.
    void waitUntilBlocked() { EXPECT_EQ(SendMessageW(probe_, WM_USER, 0, 0), probeAnswer) << "not blocked"; }
    bool finished() const { return finished_; }
    // Call once, as it joins without checking. The target's owner must be able to deliver the
    // message or end, or this blocks forever. The join also makes the plain result_ and error_
    // fields readable from the calling thread.
    LRESULT join()
    {
        thread_.join();
        return result_;
    }
    DWORD error() const { return error_; }

private:
    std::thread thread_;
    Signal ready_;
    HWND probe_ = nullptr;
    LRESULT result_ = -1;
    DWORD error_ = 0;
    // Atomic because tests read it while the thread may still be running, unlike result_ and
    // error_, which are for use after join().
    std::atomic<bool> finished_{false};
};

// What the target procedure saw.
struct Seen {
    // Atomic because tests check it while the owner thread is still alive. The other fields are
    // plain and are read only after the send has returned or the owner has been joined.
    std::atomic<int> calls{0};
    DWORD thread = 0;
    LPARAM lParam = 0;
    ULONG_PTR code = 0;
    std::string payload;
};
Seen seen;

constexpr LRESULT copyDataAnswer = 0x5A5A;

// Gives each message a recognizable answer: WM_USER + 1 counts the call and returns 77, while
// WM_USER + 2 returns the id of the thread it runs on and leaves the count alone, so a test can
// find out the thread without disturbing seen.calls.
LRESULT CALLBACK targetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            seen.thread = GetCurrentThreadId();
            seen.lParam = lParam;
            seen.code = data->dwData;
            // Copies the bytes, since the sender's buffer need only live until its SendMessageW
            // returns. The explicit length keeps embedded and trailing zero bytes.
            seen.payload.assign(static_cast<const char*>(data->lpData), data->cbData);
            ++seen.calls;
            return copyDataAnswer;
        }
        case WM_USER + 1:
            ++seen.calls;
            return 77;
        case WM_USER + 2:
            return static_cast<LRESULT>(GetCurrentThreadId());
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // seen is shared by the whole program, so without this a count from one test would carry
        // over to the next in the same process.
        seen.calls = 0;
        seen.thread = 0;
        seen.payload.clear();
    }

    // Sender creates its window by the class name Probe, so this class must exist before a test
    // starts a Sender.
    ScopedClass probeClass_{u"Probe", probeProc};
    ScopedClass targetClass_{u"Target", targetProc};
};

// Ends on WM_QUIT, where GetMessageW returns 0, and also on an error, where it returns -1.
// Messages sent from other threads are delivered inside GetMessageW and never come out of it as
// msg.
void pumpUntilQuit()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

TEST_F(MessagesTest, SameThreadSendCallsTheProcedureDirectly)
{
    HWND window = targetClass_.create();
    // The size 5 leaves out the terminator, so the payload compares equal to the five characters
    // of "hello".
    COPYDATASTRUCT data{42, 5, const_cast<char*>("hello")};
    EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), copyDataAnswer);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.thread, GetCurrentThreadId());
    EXPECT_EQ(seen.payload, "hello");
    DestroyWindow(window);
}

TEST_F(MessagesTest, CrossThreadSendRunsOnTheOwnerWhenItPumps)
{
    HWND window = nullptr;
    DWORD ownerThread = 0;
    Signal created;
    Signal pump;
    std::thread owner([&] {
        window = targetClass_.create();
        ownerThread = GetCurrentThreadId();
        created.set();
        // Holds the owner idle with its window alive, so that the test can look at a message that
        // has been sent but not delivered.
        pump.wait();
        pumpUntilQuit();
        DestroyWindow(window);
    });
    created.wait();

    char text[] = "\xB5\xE3\xB8\xE8";
    // sizeof counts the terminator: four bytes of text plus one zero make 5, and the comparison at
    // the end expects all five.
    COPYDATASTRUCT data{101, sizeof text, text};
    Sender sender(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    // Without this wait the zero count below would prove nothing, because the message might not
    // have been sent yet.
    sender.waitUntilBlocked();
    EXPECT_EQ(seen.calls, 0);  // the owner has not pumped yet
    EXPECT_FALSE(sender.finished());

    pump.set();
    EXPECT_EQ(sender.join(), copyDataAnswer);
    // Posted only after the sender has its answer, so the owner cannot stop pumping with the
    // message undelivered.
    PostThreadMessageW(ownerThread, WM_QUIT, 0, 0);
    owner.join();
    EXPECT_EQ(seen.thread, ownerThread);
    EXPECT_EQ(seen.lParam, reinterpret_cast<LPARAM>(&data));  // the sender's own structure
    EXPECT_EQ(seen.code, 101u);
    EXPECT_EQ(seen.payload, std::string(text, sizeof text));
}

TEST_F(MessagesTest, PeekMessageDeliversWaitingSentMessages)
{
    HWND window = nullptr;
    Signal created;
    Signal peek;
    // Starts as TRUE so that the FALSE expected later can only come from PeekMessageW.
    BOOL peeked = TRUE;
    std::thread owner([&] {
        window = targetClass_.create();
        created.set();
        peek.wait();
        MSG msg;
        // One call does both jobs: it runs the procedure for the waiting sent message, then
        // reports that no posted message is there.
        peeked = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        DestroyWindow(window);
    });
    created.wait();
    Sender sender(window, WM_USER + 1, 0, 0);
    sender.waitUntilBlocked();
    peek.set();
    EXPECT_EQ(sender.join(), 77);
    owner.join();
    EXPECT_FALSE(peeked);  // a sent message is not a posted one
    EXPECT_EQ(seen.calls, 1);
}

TEST_F(MessagesTest, WindowDestroyedWhileAMessageWaitsAnswersZero)
{
    HWND window = nullptr;
    Signal created;
    Signal destroy;
    std::thread owner([&] {
        window = targetClass_.create();
        created.set();
        destroy.wait();
        // The owner never pumps, so the waiting message is not delivered. Destroying the window
        // has to release the sender with 0, and the procedure must not see WM_USER + 1.
        DestroyWindow(window);
    });
    created.wait();
    Sender sender(window, WM_USER + 1, 0, 0);
    sender.waitUntilBlocked();
    destroy.set();
    EXPECT_EQ(sender.join(), 0);
    owner.join();
    EXPECT_EQ(seen.calls, 0);
}

// Here the owner neither pumps nor destroys its window. The end of the thread alone must remove
// the window and release the sender.
TEST_F(MessagesTest, OwnerThreadEndingWhileAMessageWaitsAnswersZero)
{
    HWND window = nullptr;
    Signal created;
    Signal end;
    std::thread owner([&] {
        window = targetClass_.create();
        created.set();
        end.wait();
    });
    created.wait();
    Sender sender(window, WM_USER + 1, 0, 0);
    sender.waitUntilBlocked();
    end.set();
    owner.join();
    EXPECT_EQ(sender.join(), 0);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessagesTest, InvalidTargetsFail)
{
    const HWND bogus = win32test::windowHandle(0x7FFF0000);
    // Cleared before each call, so an error left by an earlier one cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(bogus, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(bogus, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DWORD endedThread = 0;
    // The thread gets a message queue first, so the refusal is about a thread that has ended and
    // not about one that never had a queue. The join guarantees that it is over before its id is
    // used.
    std::thread([&] {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // has a queue, then ends
        endedThread = GetCurrentThreadId();
    }).join();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(endedThread, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

// Two threads that each send to the other's window, and pump nothing until
// their own message is answered: each must deliver the other's message
// while it waits.
thread_local bool sending = false;
std::atomic<int> answeredWhileSending{0};

LRESULT CALLBACK mutualProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USER) return DefWindowProcW(window, message, wParam, lParam);
    // sending is per thread, so this counts only calls that run while this same thread is inside
    // its own SendMessageW, not those delivered later by pumpUntilQuit.
    if (sending) ++answeredWhileSending;
    return static_cast<LRESULT>(GetCurrentThreadId());
}

TEST_F(MessagesTest, MutualSendsDoNotDeadlock)
{
    ScopedClass mutual(u"Mutual", mutualProc);
    answeredWhileSending = 0;
    HWND windows[2] = {};
    DWORD threads[2] = {};
    LRESULT results[2] = {};
    Signal created[2];
    Signal bothCreated;
    auto run = [&](int self) {
        const int other = 1 - self;
        windows[self] = mutual.create();
        threads[self] = GetCurrentThreadId();
        created[self].set();
        // Both threads wait on this one signal, so a single set() has to release both. It comes
        // after both windows exist; otherwise windows[other] could still be null at the send.
        bothCreated.wait();
        sending = true;
        results[self] = SendMessageW(windows[other], WM_USER, 0, 0);
        sending = false;
        // Keep the window until the other thread has its answer too.
        PostThreadMessageW(threads[other], WM_QUIT, 0, 0);
        // Also delivers the other thread's message if it had not arrived by the time this thread's
        // own send was answered.
        pumpUntilQuit();
        DestroyWindow(windows[self]);
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    created[0].wait();
    created[1].wait();
    bothCreated.set();
    first.join();
    second.join();
    // The results cross over: thread 0 sent to window 1, whose procedure runs on thread 1 and
    // returns that thread's id.
    EXPECT_EQ(results[0], static_cast<LRESULT>(threads[1]));
    EXPECT_EQ(results[1], static_cast<LRESULT>(threads[0]));
    // One is certain, two are not. Neither thread pumps before its own send is answered, so the
    // first answer must come from a thread that is itself sending. The second may come from
    // pumpUntilQuit, after sending has been cleared.
    EXPECT_GE(answeredWhileSending, 1);
}

// A message that bounces between two threads' windows, each bounce sent
// from inside the previous one's procedure.
HWND bounceWindows[2] = {};

// Each call adds its wParam to the answer of a send with wParam - 1 to the other window, and 0
// ends the chain. Starting with 3, the result is 3 + 2 + 1 + 0 = 6. Every caller stays blocked
// until the deeper calls return, so each thread must accept new messages while several of its own
// sends are still open.
LRESULT CALLBACK bounceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USER) return DefWindowProcW(window, message, wParam, lParam);
    if (wParam == 0) return 0;
    HWND next = window == bounceWindows[0] ? bounceWindows[1] : bounceWindows[0];
    return static_cast<LRESULT>(wParam) + SendMessageW(next, WM_USER, wParam - 1, lParam);
}

TEST_F(MessagesTest, NestedSendsBetweenTwoThreads)
{
    ScopedClass bounce(u"Bounce", bounceProc);
    Signal created;
    DWORD pumpingThread = 0;
    std::thread pumping([&] {
        bounceWindows[1] = bounce.create();
        pumpingThread = GetCurrentThreadId();
        created.set();
        // Only this thread pumps. The test thread receives its share of the bounces while it waits
        // inside the outermost SendMessageW.
        pumpUntilQuit();
        DestroyWindow(bounceWindows[1]);
    });
    created.wait();
    // Set before the first send, because bounceProc compares against this entry to pick the next
    // window.
    bounceWindows[0] = bounce.create();
    EXPECT_EQ(SendMessageW(bounceWindows[1], WM_USER, 20, 0), 210);  // 20 + 19 + ... + 1
    PostThreadMessageW(pumpingThread, WM_QUIT, 0, 0);
    pumping.join();
    DestroyWindow(bounceWindows[0]);
}

std::vector<UINT> dispatched;

LRESULT CALLBACK postedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keeps only the test's own messages; those the system sends while creating and closing the
    // window lie below WM_USER.
    if (message >= WM_USER) dispatched.push_back(message);
    // The 3 comes back as wParam of WM_QUIT, which ties the end of the loop to the destruction of
    // this window.
    if (message == WM_DESTROY) PostQuitMessage(3);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(MessagesTest, PostedMessagesArriveInOrderThenQuit)
{
    ScopedClass posted(u"Posted", postedProc);
    dispatched.clear();
    HWND window = posted.create();
    for (UINT m = WM_USER; m < WM_USER + 3; ++m) ASSERT_TRUE(PostMessageW(window, m, m, 0));
    // Not handled by postedProc: the default procedure destroys the window, which sends
    // WM_DESTROY, which in turn requests the quit.
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    MSG msg;
    BOOL result;
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        // False because none of these is a key message, so there is nothing to translate.
        EXPECT_FALSE(TranslateMessage(&msg));
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // the quit was taken
}

// The queue holds WM_USER + 1 for the window, WM_USER + 2 for the thread and a pending quit. The
// rows below run against this one queue, so their order matters.
TEST_F(MessagesTest, PeekMessageFiltersAndKeepsOrRemoves)
{
    HWND window = targetClass_.create();
    ASSERT_TRUE(PostMessageW(window, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 2, 0));
    PostQuitMessage(9);

    // A null window accepts messages for any window and for the thread itself, and min and max
    // both 0 mean no range filter.
    struct Peek {
        HWND window;
        UINT min;
        UINT max;
        UINT remove;
        UINT expected;
    };
    // -1 in place of a window selects only messages posted to the thread, those with a null hwnd.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
    const Peek peeks[] = {
        {nullptr, 0, 0, PM_NOREMOVE, WM_USER + 1},
        {nullptr, 0, 0, PM_NOREMOVE, WM_USER + 1},  // still there
        {window, 0, 0, PM_NOREMOVE, WM_USER + 1},
        {threadOnly, 0, 0, PM_NOREMOVE, WM_USER + 2},
        {nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE, WM_USER + 2},
        {nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE, WM_QUIT},  // the quit passes every filter
        {nullptr, 0, 0, PM_REMOVE, WM_USER + 1},
    };
    // The quit shows up only when no posted message matches. Row five removes WM_USER + 2, so the
    // same filter finds the quit in row six although WM_USER + 1 is still queued; row seven then
    // takes that one, and the queue is empty.
    for (const Peek& peek : peeks) {
        MSG msg{};
        ASSERT_TRUE(PeekMessageW(&msg, peek.window, peek.min, peek.max, peek.remove));
        EXPECT_EQ(msg.message, peek.expected);
    }
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
}

TEST_F(MessagesTest, GetMessageWakesForAMessageFromAnotherThread)
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
    // Taken here because inside the lambda GetCurrentThreadId would name the poster.
    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] { PostThreadMessageW(self, WM_USER + 7, 70, 700); });
    // Holds in either order: the message may already be queued, or it arrives while this call is
    // blocked.
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    poster.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 70u);
    EXPECT_EQ(msg.lParam, 700);
}

TEST_F(MessagesTest, DispatchRunsOnlyWindowsOfTheThread)
{
    HWND window = targetClass_.create();
    // Built by hand and never queued: DispatchMessageW works from the structure alone.
    MSG msg{window, WM_USER + 2, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageW(&msg), static_cast<LRESULT>(GetCurrentThreadId()));
    LRESULT elsewhere = -1;
    // The same message on a thread that does not own the window: 0 instead of a thread id shows
    // that the procedure was not run, neither here nor on the owner.
    std::thread([&] { elsewhere = DispatchMessageW(&msg); }).join();
    EXPECT_EQ(elsewhere, 0);
    DestroyWindow(window);
}

}  // namespace

TEST_F(MessagesTest, SendWithTimeoutAnswersWhenTheOwnerPumpsAndGivesUpWhenItDoesNot)
{
    HWND window = nullptr;
    DWORD ownerThread = 0;
    Signal created;
    Signal pump;
    std::thread owner([&] {
        window = targetClass_.create();
        ownerThread = GetCurrentThreadId();
        created.set();
        pump.wait();
        pumpUntilQuit();
        DestroyWindow(window);
    });
    created.wait();

    // Not pumping: the sender gives up, and the message is withdrawn.
    DWORD_PTR answer = 123;
    SetLastError(0);
    // The owner is blocked in pump.wait(), so the 50 ms must run out. The return value only tells
    // success from failure; the procedure's answer goes through the last argument, which keeps its
    // 123 here.
    EXPECT_EQ(SendMessageTimeoutW(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 50, &answer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(answer, 123u) << "no answer on a timeout";

    pump.set();
    // Pumping: the answer comes from the owner's thread.
    EXPECT_NE(SendMessageTimeoutW(window, WM_USER + 2, 0, 0, SMTO_NORMAL, 30000, &answer), 0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(ownerThread));
    // WM_USER + 2 does not count calls, so a 1 here would mean that the timed-out WM_USER + 1 was
    // still queued and ran once pumping began.
    EXPECT_EQ(seen.calls, 0) << "the withdrawn message never ran";
    EXPECT_NE(SendMessageTimeoutW(window, WM_USER + 1, 0, 0, SMTO_BLOCK, 30000, &answer), 0);
    EXPECT_EQ(answer, 77u);
    EXPECT_EQ(seen.calls, 1);

    PostThreadMessageW(ownerThread, WM_QUIT, 0, 0);
    owner.join();
    SetLastError(0);
    // The window went away with its owner, so this fails for the handle and not for the 50 ms.
    EXPECT_EQ(SendMessageTimeoutW(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 50, &answer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessagesTest, SendWithTimeoutOnTheOwnThreadCallsTheProcedure)
{
    HWND window = targetClass_.create();
    DWORD_PTR answer = 0;
    // A timeout of 0 leaves no time to wait, yet the call succeeds, because on the owning thread
    // the procedure is called directly.
    EXPECT_NE(SendMessageTimeoutW(window, WM_USER + 1, 0, 0, SMTO_NORMAL, 0, &answer), 0);
    EXPECT_EQ(answer, 77u);
    EXPECT_EQ(seen.calls, 1);
    DestroyWindow(window);
}

// The processor time this thread has used, in milliseconds.
double ThreadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds both become milliseconds: 1 s and 500,000,000 ns give 1000 + 500 =
    // 1500.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TEST_F(MessagesTest, MsgWaitReturnsForAPostedMessageFromAnotherThread)
{
    MSG msg;
    // Makes sure this thread has a queue before the poster starts; posting to a thread without one
    // can fail.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD self = GetCurrentThreadId();
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        // Set before the post, so a wait that returns because of the message must find it true.
        posted = true;
        PostThreadMessageW(self, WM_USER + 9, 9, 90);
    });
    // With no handles, the "message arrived" result, WAIT_OBJECT_0 plus the handle count, is
    // WAIT_OBJECT_0 itself.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_TRUE(posted) << "returned before anything was posted";
    poster.join();
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    // A message already waiting, and the quit request, return at once.
    PostThreadMessageW(self, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_OBJECT_0);
    // Takes the message away, so the next wait can only return for the quit request.
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    PostQuitMessage(3);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLPOSTMESSAGE), WAIT_OBJECT_0);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessagesTest, MsgWaitBlocksWithoutUsingTheProcessorUntilItsTime)
{
    MSG msg;
    // Empties the queue first, since any leftover message would end the wait at once.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    const double cpuBefore = ThreadCpuMilliseconds();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 300, QS_ALLINPUT), WAIT_TIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    // A loop that looked at the queue every millisecond would use several
    // milliseconds of processor time over 300 ms; a blocked thread uses none.
    EXPECT_LT(ThreadCpuMilliseconds() - cpuBefore, 20.0);
}

TEST_F(MessagesTest, MsgWaitWakesForASentMessageWhenAskedTo)
{
    const HWND target = CreateWindowExW(0, u"Target", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(target, nullptr);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    {
        Sender sender(target, WM_USER + 1, 0, 0);
        // Posted messages only: the sent one waits, and the wait runs out.
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE), WAIT_TIMEOUT);
        // Stands in for waitUntilBlocked, which must not be called here because this thread owns
        // the target. It returns once the sent message is in the queue.
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
        EXPECT_FALSE(sender.finished()) << "the wait only says a message is there; PeekMessageW delivers it";
        // Delivers the sent message even with PM_NOREMOVE, as that flag only concerns posted
        // messages. It must come before the join: the sender cannot finish until this thread has
        // run the procedure.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_EQ(sender.join(), 77);
    }
    DestroyWindow(target);
}

TEST_F(MessagesTest, MsgWaitHasNoObjectsToWaitFor)
{
    // A count of 1, even with a null handle, must be refused with an error and not treated as a
    // wait for messages alone.
    HANDLE none = nullptr;
    SetLastError(0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &none, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
