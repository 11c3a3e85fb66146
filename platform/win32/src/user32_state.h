// The process-wide state of windows, window classes and thread message
// queues, shared by windows_and_classes.cpp and message_queues.cpp.
//
// One mutex guards all of it. It is never held while a window procedure or
// any other caller code runs, so procedures may re-enter every call.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace win32subset {

struct ThreadQueue;

// A message sent from another thread, waiting for the owner thread.
struct SentMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

// One thread's message queue, created on the thread's first use of messages.
struct ThreadQueue {
    explicit ThreadQueue(DWORD id) : threadId(id) {}

    const DWORD threadId;
    // Signalled for a posted message, an incoming sent message, a quit
    // request, or the completion of a message this thread sent.
    std::condition_variable wake;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    bool quitPosted = false;
    int quitCode = 0;
};

struct WindowClass {
    std::u16string name;
    HINSTANCE instance = nullptr;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool hasMenuName = false;
    std::u16string menuName;
    std::size_t windowCount = 0;
};

struct Window {
    ATOM classAtom = 0;
    WNDPROC procedure = nullptr;
    std::u16string title;
    HWND parent = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    std::shared_ptr<ThreadQueue> owner;
    bool destroying = false;
};

struct User32State {
    std::mutex mutex;
    std::map<ATOM, WindowClass> classes;
    // Ordered by handle: handles grow, so the newest window comes last.
    std::map<std::uintptr_t, Window> windows;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::uintptr_t nextWindowHandle = 0;
    ATOM nextAtom = 0;
};

// The state lives as long as the process (threads may end during exit).
User32State& user32();

// With the mutex held: the calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> currentQueue(User32State& state);

// With the mutex held: the window, or null for an unknown handle.
Window* findWindow(User32State& state, HWND window);

// With the mutex held: records the result and wakes the sender.
void completeSentMessage(SentMessage& sent, LRESULT result);

// With the mutex held: removes the window from the table. Messages sent to it
// that still wait in its owner's queue complete with 0.
void eraseWindow(User32State& state, HWND window);

// With the mutex held: removes every window of the thread without calling
// their procedures (the thread is ending).
void eraseWindowsOfThread(User32State& state, DWORD threadId);

// Calls the procedure, or DefWindowProcW for a class registered without one.
// The mutex must not be held.
inline LRESULT callProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam)
                     : DefWindowProcW(window, message, wParam, lParam);
}

inline HWND toHandle(std::uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}
inline std::uintptr_t fromHandle(HWND window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

}  // namespace win32subset
