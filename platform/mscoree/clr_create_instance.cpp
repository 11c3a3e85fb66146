// CLRCreateInstance, forwarded to mscoree.dll. There is no import library for
// it in MinGW-w64, so the function is looked up when first called. mscoree.dll
// stays loaded for the rest of the process, as a linked import would: the
// interfaces it hands out live in it.
#include <metahost.h>

namespace {

using CreateInstanceProc = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);

struct Resolved {
    CreateInstanceProc proc = nullptr;
    HRESULT failure = E_FAIL;
};

HRESULT LastErrorAsHresult()
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

Resolved Resolve()
{
    Resolved resolved;
    HMODULE mscoree = LoadLibraryW(L"mscoree.dll");
    if (mscoree == nullptr) {
        resolved.failure = LastErrorAsHresult();
        return resolved;
    }
    resolved.proc = reinterpret_cast<CreateInstanceProc>(
        reinterpret_cast<void*>(GetProcAddress(mscoree, "CLRCreateInstance")));
    if (resolved.proc == nullptr) {
        resolved.failure = LastErrorAsHresult();
        FreeLibrary(mscoree);
    }
    return resolved;
}

}  // namespace

extern "C" HRESULT WINAPI CLRCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* interface_)
{
    // Resolved once; the initialisation of a local static is thread-safe.
    static const Resolved resolved = Resolve();
    if (resolved.proc == nullptr) {
        if (interface_ != nullptr) *interface_ = nullptr;
        return resolved.failure;
    }
    return resolved.proc(clsid, riid, interface_);
}
