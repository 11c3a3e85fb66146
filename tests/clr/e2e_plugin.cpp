// A small plug-in library for the end-to-end test: opened by path with
// dlopen, as the host opens the real plug-in, it reaches the managed runtime
// only through CLRCreateInstance and the hosting interfaces.
#include <metahost.h>

#include "platform/clr/clr_guids.h"

namespace {

ICLRMetaHost* metaHost = nullptr;
ICLRRuntimeInfo* runtimeInfo = nullptr;
ICLRRuntimeHost* runtimeHost = nullptr;

}  // namespace

// The runtime request, host and start; the first failing status.
extern "C" __attribute__((visibility("default"))) HRESULT E2eOpen()
{
    HRESULT status =
        CLRCreateInstance(CLSID_CLRMetaHost, IID_ICLRMetaHost, reinterpret_cast<void**>(&metaHost));
    if (FAILED(status)) return status;
    status = metaHost->GetRuntime(u"v4.0.30319", IID_ICLRRuntimeInfo, reinterpret_cast<void**>(&runtimeInfo));
    if (FAILED(status)) return status;
    status = runtimeInfo->GetInterface(CLSID_CLRRuntimeHost, IID_ICLRRuntimeHost,
                                       reinterpret_cast<void**>(&runtimeHost));
    if (FAILED(status)) return status;
    return runtimeHost->Start();
}

extern "C" __attribute__((visibility("default"))) HRESULT E2eCommand(LPCWSTR assembly, LPCWSTR type,
                                                                     LPCWSTR command, DWORD* result)
{
    if (runtimeHost == nullptr) return E_POINTER;
    return runtimeHost->ExecuteInDefaultAppDomain(assembly, type, u"Command", command, result);
}

// Stop and the releases, in the plug-in's order.
extern "C" __attribute__((visibility("default"))) void E2eClose()
{
    if (runtimeHost != nullptr) runtimeHost->Stop();
    if (runtimeInfo != nullptr) runtimeInfo->Release();
    if (runtimeHost != nullptr) runtimeHost->Release();
    if (metaHost != nullptr) metaHost->Release();
    runtimeInfo = nullptr;
    runtimeHost = nullptr;
    metaHost = nullptr;
}
