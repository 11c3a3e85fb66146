// Helpers of the hosting tests: interface owners, the runtime's three
// interfaces, a working-directory switch and a window that records the
// notifications it receives.
#pragma once

#include <metahost.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clr/clr_guids.h"

namespace clrtest {

// Owns one reference of a COM interface.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void** Out()
    {
        Reset();
        return reinterpret_cast<void**>(&p_);
    }
    void Reset()
    {
        if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

// The meta host, the runtime "v4.0.30319" and its runtime host.
struct Runtime {
    ComRef<ICLRMetaHost> metaHost;
    ComRef<ICLRRuntimeInfo> runtimeInfo;
    ComRef<ICLRRuntimeHost> runtimeHost;

    // Every step's status; the first failure stops.
    HRESULT Open()
    {
        HRESULT status = CLRCreateInstance(CLSID_CLRMetaHost, IID_ICLRMetaHost, metaHost.Out());
        if (FAILED(status)) return status;
        status = metaHost->GetRuntime(kClrRuntimeVersion, IID_ICLRRuntimeInfo, runtimeInfo.Out());
        if (FAILED(status)) return status;
        return runtimeInfo->GetInterface(CLSID_CLRRuntimeHost, IID_ICLRRuntimeHost, runtimeHost.Out());
    }
};

// Makes a directory current for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// One WM_COPYDATA as the window procedure saw it.
struct Notification {
    ULONG_PTR code;
    std::string bytes;  // up to, not including, the first NUL
    DWORD cbData;
    DWORD threadId;  // the thread that ran the procedure
};

// A top-level window of the Win32 layer that records its WM_COPYDATA
// messages. One per test process.
class RecordingWindow {
public:
    RecordingWindow();
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND handle() const { return window_; }
    // The handle's low 32 bits as a signed decimal, as "init:" carries it.
    std::u16string HandleText() const;
    const std::vector<Notification>& received() const;

    // Dispatches this thread's messages until `done` holds or the deadline
    // passes; true when `done` held.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;

private:
    HWND window_ = nullptr;
};

// The UTF-16 text of ANSI bytes (MultiByteToWideChar with CP_ACP).
std::u16string FromAnsi(const std::string& bytes);

}  // namespace clrtest
