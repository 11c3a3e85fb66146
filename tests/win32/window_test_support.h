// Helpers for the window and message tests: a registered class that goes
// away with the test, and a one-shot signal between threads.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace win32test {

// Ties a window class registration to a C++ scope, and offers a mutex-guarded flag for ordering
// threads. The class is registered, used for creation and unregistered under the same module
// instance; windows must be gone before the scope ends, or the class stays registered.
class ScopedClass {
public:
    ScopedClass(std::u16string name, WNDPROC procedure) : name_(std::move(name))
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name_.c_str();
        atom_ = RegisterClassW(&windowClass);
    }
    ScopedClass(const ScopedClass&) = delete;
    ScopedClass& operator=(const ScopedClass&) = delete;
    ~ScopedClass()
    {
        // The result is ignored, because a test may have unregistered the class itself.
        if (atom_) UnregisterClassW(name_.c_str(), GetModuleHandleW(nullptr));
    }

    ATOM atom() const { return atom_; }
    LPCWSTR name() const { return name_.c_str(); }

    HWND create(LPCWSTR title = u"", HWND parent = nullptr, LPVOID param = nullptr) const
    {
        return CreateWindowExW(0, name_.c_str(), title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, GetModuleHandleW(nullptr),
                               param);
    }

private:
    std::u16string name_;
    ATOM atom_ = 0;
};

// Set once, waited for by others.
class Signal {
public:
    void set()
    {
        // Changing the flag under the mutex keeps a waiter from missing the wake-up between its
        // check and its sleep.
        std::lock_guard lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate returns at once if set() came first, and goes back to sleep after a
        // spurious wake-up.
        changed_.wait(lock, [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

inline HWND windowHandle(std::uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

}  // namespace win32test
