// The process's one embedded Mono runtime, behind the hosting interfaces.
//
// Mono can be initialised once per process and never again after cleanup,
// like the CLR, which cannot be restarted in a process. So the first Start
// initialises it, Stop only marks it stopped, and a later Start marks it
// started again over the same runtime.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoImage MonoImage;
typedef struct _MonoMethod MonoMethod;

namespace clr {

class ManagedRuntime {
public:
    static ManagedRuntime& Instance();

    // Initialises the runtime on the first call; S_OK when it runs.
    HRESULT Start();
    // Marks the runtime stopped: commands fail until the next Start.
    HRESULT Stop();
    bool IsStarted() const { return started_.load(std::memory_order_acquire); }

    // Runs the static `int method(string)` of `typeName` in the assembly at
    // `assemblyPath` (backslashes accepted, relative to the current
    // directory) on the calling thread, and stores its result. See
    // ICLRRuntimeHost::ExecuteInDefaultAppDomain for the failures.
    HRESULT Execute(LPCWSTR assemblyPath, LPCWSTR typeName, LPCWSTR methodName, LPCWSTR argument,
                    DWORD* returnValue);

private:
    ManagedRuntime() = default;

    HRESULT Initialise();
    HRESULT FindMethod(const std::string& assemblyPath, const std::string& typeName,
                       const std::string& methodName, MonoMethod** method);
    HRESULT OpenAssembly(const std::string& path, MonoImage** image);

    std::mutex mutex_;                                      // guards everything below but started_
    bool initialised_ = false;                              // Initialise ran (it runs once)
    HRESULT initStatus_ = E_FAIL;                           // and its outcome
    MonoDomain* domain_ = nullptr;                          // the root (default) domain
    std::unordered_map<std::string, MonoImage*> images_;    // by absolute path
    std::unordered_map<std::string, MonoMethod*> methods_;  // by path, type and method
    std::atomic<bool> started_{false};
};

}  // namespace clr
