// Thread message queues: sent and posted messages, the message loop calls.
//
// A message sent to a window of another thread waits in the owner's queue
// until the owner pumps (GetMessageW, PeekMessageW) or itself waits inside
// SendMessageW; meanwhile the sender delivers the messages sent to it, so
// two threads sending to each other do not deadlock.
#include <chrono>
#include <new>

#include "user32_state.h"

namespace win32subset {
namespace {

// Ends the queue with its thread: the thread's windows go away without their
// procedures being called, and senders still waiting get 0.
struct QueueOwner {
    // Null until currentQueue first needs a queue for this thread.
    std::shared_ptr<ThreadQueue> queue;

    QueueOwner() = default;
    // Not copyable, since a second owner would run the teardown below twice for one queue.
    QueueOwner(const QueueOwner&) = delete;
    QueueOwner& operator=(const QueueOwner&) = delete;
    ~QueueOwner()
    {
        // A thread that never needed a queue has nothing to tear down.
        if (!queue) return;
        User32State& state = user32();
        std::lock_guard lock(state.mutex);
        // All the teardown happens under one lock, so other threads see either the live queue with
        // its windows or neither. Completing the waiting messages comes before the clear, because
        // the clear drops the entries through which their senders are reached.
        eraseWindowsOfThread(state, queue->threadId);
        for (auto& sent : queue->incoming) completeSentMessage(*sent, 0);
        queue->incoming.clear();
        queue->posted.clear();
        state.queues.erase(queue->threadId);
    }
};

thread_local QueueOwner threadQueue;

// Completes a sent message with 0 if its procedure unwinds, so that the
// sender never waits forever.
class CompletionGuard {
public:
    // Create it while the message is still incomplete, and let it be destroyed with the mutex free
    // unless complete() has run: the destructor takes the mutex itself, and that mutex is not
    // recursive.
    CompletionGuard(User32State& state, SentMessage& sent) : state_(state), sent_(sent) {}
    CompletionGuard(const CompletionGuard&) = delete;
    CompletionGuard& operator=(const CompletionGuard&) = delete;
    ~CompletionGuard()
    {
        if (!completed_) {
            std::lock_guard lock(state_.mutex);
            completeSentMessage(sent_, 0);
        }
    }
    // Takes the mutex again through the caller's lock and leaves it held, so deliverSentMessage
    // returns in the state it was entered in.
    void complete(std::unique_lock<std::mutex>& lock, LRESULT result)
    {
        lock.lock();
        completeSentMessage(sent_, result);
        // Set so that the destructor neither locks again nor overwrites the result with 0.
        completed_ = true;
    }

private:
    User32State& state_;
    SentMessage& sent_;
    bool completed_ = false;
};

DWORD messageTime()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// With the mutex held (through lock): runs the oldest message sent to this
// thread, unlocking around its procedure.
void deliverSentMessage(User32State& state, std::unique_lock<std::mutex>& lock, ThreadQueue& queue)
{
    // This reference keeps the message alive while the procedure runs, even if a sender in
    // SendMessageTimeoutW gives up and drops its own.
    std::shared_ptr<SentMessage> sent = std::move(queue.incoming.front());
    // Removed before the procedure runs: a procedure that pumps or sends comes back here and must
    // find the next message, not this one again.
    queue.incoming.pop_front();
    Window* target = findWindow(state, sent->window);
    // The window can be destroyed between the send and this delivery; the sender is then released
    // with 0.
    if (!target) {
        completeSentMessage(*sent, 0);
        return;
    }
    // Copied while the mutex is held, because the Window may be gone once it is released.
    const WNDPROC procedure = target->procedure;
    CompletionGuard guard(state, *sent);
    lock.unlock();
    const LRESULT result = callProcedure(procedure, sent->window, sent->message, sent->wParam, sent->lParam);
    guard.complete(lock, result);
}

// (HWND)-1 selects the thread's own messages (those posted with no window).
const HWND threadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// A null window accepts both window and thread messages. The range is inclusive unless both ends
// are 0: 0x100 to 0x108 accepts 0x100 and 0x108 but not 0x109, while 0 to 0 accepts every message.
bool matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window == threadMessagesOnly) {
        if (msg.hwnd) return false;
    } else if (window && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// With the mutex held: the first posted message that passes the filters,
// then the quit request (which passes every filter).
bool takePostedMessage(ThreadQueue& queue, MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    // Searches from the front, so messages that pass the filters come out in posting order and the
    // skipped ones keep their places.
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (matches(*it, window, filterMin, filterMax)) {
            out = *it;
            if (remove) queue.posted.erase(it);
            return true;
        }
    }
    // Reached only when no posted message passes, so quitting waits behind those that do. WM_QUIT
    // is built here from the flag and code; without remove the flag stays set and the next call
    // reports it again.
    if (queue.quitPosted) {
        out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, messageTime(), POINT{0, 0}};
        if (remove) queue.quitPosted = false;
        return true;
    }
    return false;
}

bool validFilter(User32State& state, HWND window)
{
    // The special value is tested before the lookup because it names no window.
    return !window || window == threadMessagesOnly || findWindow(state, window);
}

// Needs the mutex held. push_back can throw std::bad_alloc, which the callers turn into
// ERROR_NOT_ENOUGH_MEMORY. The wake-up may also reach an owner waiting inside SendMessageW, which
// rechecks its condition and waits on.
BOOL post(ThreadQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    queue.posted.push_back(MSG{window, message, wParam, lParam, messageTime(), POINT{0, 0}});
    queue.wake.notify_all();
    return TRUE;
}

}  // namespace

// Needs the mutex held. Creates and registers the queue on the thread's first use; the map is how
// PostThreadMessageW finds it by thread id.
std::shared_ptr<ThreadQueue> currentQueue(User32State& state)
{
    if (!threadQueue.queue) {
        auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
        state.queues[queue->threadId] = queue;
        // Set last, so if an allocation above throws, the thread still counts as having no queue
        // and a later call tries again.
        threadQueue.queue = std::move(queue);
    }
    return threadQueue.queue;
}

// Needs the mutex held: the sender tests done under it, so the result is in place when the sender
// sees done, and the wake-up cannot fall between its test and its wait.
void completeSentMessage(SentMessage& sent, LRESULT result)
{
    sent.result = result;
    sent.done = true;
    sent.sender->wake.notify_all();
}

}  // namespace win32subset

using namespace win32subset;

WIN32_SUBSET_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    User32State& state = user32();
    std::unique_lock lock(state.mutex);
    Window* target = findWindow(state, window);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The caller's own window is called directly, ahead of anything waiting in incoming. The mutex
    // is released first because the procedure may call these functions again.
    if (target->owner->threadId == GetCurrentThreadId()) {
        const WNDPROC procedure = target->procedure;
        lock.unlock();
        return callProcedure(procedure, window, message, wParam, lParam);
    }

    std::shared_ptr<ThreadQueue> self;
    std::shared_ptr<SentMessage> sent;
    try {
        self = currentQueue(state);
        sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam, 0, false, self});
        target->owner->incoming.push_back(sent);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    target->owner->wake.notify_all();

    // If threads A and B send to each other, A finds B's message in its own incoming, runs it and
    // so releases B, and B does the same for A. The loop rechecks done after each wake-up, since a
    // posted message or a spurious wake-up also ends the wait.
    while (!sent->done) {
        if (!self->incoming.empty()) {
            deliverSentMessage(state, lock, *self);
            continue;
        }
        self->wake.wait(lock);
    }
    return sent->result;
}

WIN32_SUBSET_API LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT flags, UINT timeout, DWORD_PTR* result)
{
    // Fixed on entry, so time spent delivering other threads' messages counts: with a timeout of
    // 100 ms and 30 ms spent delivering, 70 ms of waiting remain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    User32State& state = user32();
    std::unique_lock lock(state.mutex);
    Window* target = findWindow(state, window);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (target->owner->threadId == GetCurrentThreadId()) {
        // The window's own thread runs the procedure at once, as on Windows:
        // there is no wait to time.
        const WNDPROC procedure = target->procedure;
        lock.unlock();
        const LRESULT answer = callProcedure(procedure, window, message, wParam, lParam);
        if (result) *result = static_cast<DWORD_PTR>(answer);
        return TRUE;
    }

    std::shared_ptr<ThreadQueue> self;
    std::shared_ptr<SentMessage> sent;
    // Held separately because target may be destroyed while the mutex is free, and the timeout
    // path still needs the owner's queue.
    const std::shared_ptr<ThreadQueue> owner = target->owner;
    try {
        self = currentQueue(state);
        sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam, 0, false, self});
        owner->incoming.push_back(sent);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    owner->wake.notify_all();

    while (!sent->done) {
        // With SMTO_BLOCK the messages sent to this thread stay queued, and only the answer or the
        // deadline ends the wait.
        if ((flags & SMTO_BLOCK) == 0 && !self->incoming.empty()) {
            deliverSentMessage(state, lock, *self);
            continue;
        }
        // done is tested again because the answer can arrive just as the deadline passes; it then
        // counts as success.
        if (self->wake.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done) {
            // Not yet taken by the window's thread: withdrawn. Already
            // running: it finishes there, and its answer is dropped.
            std::erase(owner->incoming, sent);
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
    if (result) *result = static_cast<DWORD_PTR>(sent->result);
    return TRUE;
}

WIN32_SUBSET_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    try {
        // With no window the message goes to the caller's own queue, which is created if needed.
        if (!window) return post(*currentQueue(state), nullptr, message, wParam, lParam);
        Window* target = findWindow(state, window);
        if (!target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return post(*target->owner, window, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

WIN32_SUBSET_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    // A thread is found only once it has a queue, that is after its first call that reached
    // currentQueue, and until it ends.
    auto it = state.queues.find(threadId);
    if (it == state.queues.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    try {
        return post(*it->second, nullptr, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

WIN32_SUBSET_API void PostQuitMessage(int exitCode)
{
    User32State& state = user32();
    std::lock_guard lock(state.mutex);
    try {
        ThreadQueue& queue = *currentQueue(state);
        // A flag rather than a queued message: two calls before the loop takes it give one
        // WM_QUIT, with the later exit code.
        queue.quitPosted = true;
        queue.quitCode = exitCode;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Returns -1 on failure, which is nonzero, so a loop that tests only for zero would treat it as a
// message.
WIN32_SUBSET_API BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    User32State& state = user32();
    std::unique_lock lock(state.mutex);
    std::shared_ptr<ThreadQueue> self;
    try {
        self = currentQueue(state);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    if (!validFilter(state, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // Sent messages go first and ignore the filters. Each delivery starts the loop over, because
    // the queue may have changed while the mutex was free.
    for (;;) {
        if (!self->incoming.empty()) {
            deliverSentMessage(state, lock, *self);
            continue;
        }
        if (takePostedMessage(*self, *msg, window, filterMin, filterMax, true)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        self->wake.wait(lock);
    }
}

WIN32_SUBSET_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    User32State& state = user32();
    std::unique_lock lock(state.mutex);
    std::shared_ptr<ThreadQueue> self;
    try {
        self = currentQueue(state);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (!validFilter(state, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    while (!self->incoming.empty()) deliverSentMessage(state, lock, *self);
    // Without PM_REMOVE the message, or the quit request, stays and the next call finds it again.
    return takePostedMessage(*self, *msg, window, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE
                                                                                                      : FALSE;
}

WIN32_SUBSET_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                 DWORD milliseconds, DWORD wakeMask)
{
    (void)handles, (void)waitAll;
    // Only the message queue can be waited for, so a call that passes handles fails.
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    User32State& state = user32();
    std::unique_lock lock(state.mutex);
    std::shared_ptr<ThreadQueue> self;
    try {
        self = currentQueue(state);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return WAIT_FAILED;
    }
    const bool posted = (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0;
    const bool sent = (wakeMask & QS_SENDMESSAGE) != 0;
    // Only looks: nothing is delivered or removed here, so the caller must pump afterwards or the
    // next wait returns at once. A quit request counts as posted.
    auto waiting = [&] {
        return (sent && !self->incoming.empty()) || (posted && (!self->posted.empty() || self->quitPosted));
    };
    if (milliseconds == INFINITE) {
        self->wake.wait(lock, waiting);
        return WAIT_OBJECT_0 + count;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before waiting and again at the deadline, so 0 milliseconds is a
    // plain poll.
    return self->wake.wait_until(lock, deadline, waiting) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
}

WIN32_SUBSET_API BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

WIN32_SUBSET_API LRESULT DispatchMessageW(const MSG* msg)
{
    // Thread messages and WM_QUIT carry no window, so there is no procedure to call and no error
    // is set.
    if (!msg || !msg->hwnd) return 0;
    User32State& state = user32();
    std::unique_lock lock(state.mutex);
    Window* target = findWindow(state, msg->hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A procedure runs only on the thread that owns its window, so a message taken elsewhere is
    // refused rather than forwarded.
    if (target->owner->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const WNDPROC procedure = target->procedure;
    lock.unlock();
    return callProcedure(procedure, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
