// The CLR hosting interfaces, for Linux, where they are implemented over
// embedded Mono (libmscoree). Method order follows the documented vtables.
#pragma once

#include <windows.h>

struct ICLRRuntimeInfo;

// The names <mscoree.h> gives the parameters of ICLRRuntimeHost that this
// runtime never uses; here they stay untyped pointers, so that code naming
// them builds against both headers.
typedef void IHostControl;
typedef void ICLRControl;
typedef void* FExecuteInAppDomainCallback;

struct ICLRMetaHost : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRuntime(LPCWSTR version, REFIID riid, LPVOID* runtime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVersionFromFile(LPCWSTR filePath, LPWSTR buffer,
                                                         DWORD* bufferLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumerateInstalledRuntimes(void** enumerator) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumerateLoadedRuntimes(HANDLE process, void** enumerator) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestRuntimeLoadedNotification(void* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryLegacyV2RuntimeBinding(REFIID riid, LPVOID* unknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExitProcess(INT exitCode) = 0;

protected:
    ~ICLRMetaHost() = default;
};

struct ICLRRuntimeInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetVersionString(LPWSTR buffer, DWORD* bufferLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeDirectory(LPWSTR buffer, DWORD* bufferLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsLoaded(HANDLE process, BOOL* loaded) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadErrorString(UINT resourceId, LPWSTR buffer, DWORD* bufferLength,
                                                      LONG localeId) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadLibrary(LPCWSTR dllName, HMODULE* module) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProcAddress(LPCSTR procName, LPVOID* proc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterface(REFCLSID rclsid, REFIID riid, LPVOID* unknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsLoadable(BOOL* loadable) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultStartupFlags(DWORD startupFlags, LPCWSTR hostConfigFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultStartupFlags(DWORD* startupFlags, LPWSTR hostConfigFile,
                                                             DWORD* hostConfigFileLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindAsLegacyV2Runtime() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsStarted(BOOL* started, DWORD* startupFlags) = 0;

protected:
    ~ICLRRuntimeInfo() = default;
};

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

// Failure HRESULTs of this runtime host.
#define HOST_E_CLRNOTAVAILABLE ((HRESULT)0x80131023)
#define CLR_E_SHIM_RUNTIME ((HRESULT)0x80131700)
#define COR_E_FILENOTFOUND ((HRESULT)0x80070002)
#define COR_E_TYPELOAD ((HRESULT)0x80131522)
#define COR_E_MISSINGMETHOD ((HRESULT)0x80131513)
#define COR_E_TARGETINVOCATION ((HRESULT)0x80131604)
#define COR_E_BADIMAGEFORMAT ((HRESULT)0x8007000B)
#ifndef CLASS_E_CLASSNOTAVAILABLE
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#endif
#ifndef HRESULT_ERROR_INSUFFICIENT_BUFFER
#define HRESULT_ERROR_INSUFFICIENT_BUFFER ((HRESULT)0x8007007A)
#endif

WIN32_SUBSET_API HRESULT CLRCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* interface_);
