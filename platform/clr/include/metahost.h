// The CLR hosting interfaces, for Linux, where they are implemented over
// embedded Mono (libmscoree). Method order follows the documented vtables.
#pragma once

#include <windows.h>

// The names <mscoree.h> gives the parameters of ICLRRuntimeHost that this
// runtime never uses; here they stay untyped pointers, so that code naming
// them builds against both headers.
typedef void IHostControl;
typedef void ICLRControl;
typedef void* FExecuteInAppDomainCallback;

#include "platform/hosting/clr_runtime_interfaces.h"

struct ICLRRuntimeHost : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHostControl(void* hostControl) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCLRControl(void** clrControl) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnloadAppDomain(DWORD appDomainId, BOOL waitUntilDone) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteInAppDomain(DWORD appDomainId, void* callback, void* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentAppDomainId(DWORD* appDomainId) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteApplication(LPCWSTR appFullName, DWORD manifestPathCount,
                                                         LPCWSTR* manifestPaths, DWORD activationDataCount,
                                                         LPCWSTR* activationData, int* returnValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteInDefaultAppDomain(LPCWSTR assemblyPath, LPCWSTR typeName,
                                                                LPCWSTR methodName, LPCWSTR argument,
                                                                DWORD* returnValue) = 0;

protected:
    ~ICLRRuntimeHost() = default;
};

WIN32_SUBSET_API HRESULT CLRCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* interface_);
