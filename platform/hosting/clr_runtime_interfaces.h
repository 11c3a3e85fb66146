// ICLRMetaHost and ICLRRuntimeInfo in their documented method order, and the
// failure HRESULTs of the runtime host: the part of the CLR hosting
// declarations that is the same on Windows (beside <mscoree.h>) and on Linux
// (over embedded Mono). Included by each platform's metahost.h after
// <windows.h>.
#pragma once

struct ICLRRuntimeInfo;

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
    // Named LoadLibraryW where <windows.h> maps LoadLibrary; the slot is the same.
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

// Failure HRESULTs of the runtime host.
#ifndef HOST_E_CLRNOTAVAILABLE
#define HOST_E_CLRNOTAVAILABLE ((HRESULT)0x80131023)
#endif
#ifndef CLR_E_SHIM_RUNTIME
#define CLR_E_SHIM_RUNTIME ((HRESULT)0x80131700)
#endif
#ifndef COR_E_FILENOTFOUND
#define COR_E_FILENOTFOUND ((HRESULT)0x80070002)
#endif
#ifndef COR_E_TYPELOAD
#define COR_E_TYPELOAD ((HRESULT)0x80131522)
#endif
#ifndef COR_E_MISSINGMETHOD
#define COR_E_MISSINGMETHOD ((HRESULT)0x80131513)
#endif
#ifndef COR_E_TARGETINVOCATION
#define COR_E_TARGETINVOCATION ((HRESULT)0x80131604)
#endif
#ifndef COR_E_BADIMAGEFORMAT
#define COR_E_BADIMAGEFORMAT ((HRESULT)0x8007000B)
#endif
#ifndef CLASS_E_CLASSNOTAVAILABLE
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#endif
#ifndef HRESULT_ERROR_INSUFFICIENT_BUFFER
#define HRESULT_ERROR_INSUFFICIENT_BUFFER ((HRESULT)0x8007007A)
#endif
