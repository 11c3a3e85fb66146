// ICLRRuntimeHost: starts and stops the process's runtime and runs static
// methods in its default domain.
#include <metahost.h>

#include "platform/clr/clr_guids.h"
#include "platform/clr/src/com_object.h"
#include "platform/clr/src/guarded.h"
#include "platform/clr/src/hosting_objects.h"
#include "platform/clr/src/managed_runtime.h"

namespace clr {

namespace {

// The default domain is the only one; it has the CLR's usual id.
constexpr DWORD kDefaultDomainId = 1;

// Holds no state: the methods that do work go to ManagedRuntime::Instance(), so all RuntimeHost
// objects act on one runtime. A Stop through one object makes GetCurrentAppDomainId fail through
// another until the next Start.
class RuntimeHost final : public ComObject<ICLRRuntimeHost, IID_ICLRRuntimeHost> {
public:
    HRESULT STDMETHODCALLTYPE Start() override
    {
        return Guarded([] { return ManagedRuntime::Instance().Start(); });
    }

    HRESULT STDMETHODCALLTYPE Stop() override { return ManagedRuntime::Instance().Stop(); }

    HRESULT STDMETHODCALLTYPE SetHostControl(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCLRControl(void** clrControl) override
    {
        // A null clrControl is tolerated, as the answer is E_NOTIMPL in both cases.
        if (clrControl != nullptr) *clrControl = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnloadAppDomain(DWORD, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecuteInAppDomain(DWORD, void*, void*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetCurrentAppDomainId(DWORD* appDomainId) override
    {
        if (appDomainId == nullptr) return E_POINTER;
        // The pointer is checked first, so null gives E_POINTER even while the runtime is stopped.
        // On this failure *appDomainId is left as the caller had it.
        if (!ManagedRuntime::Instance().IsStarted()) return HOST_E_CLRNOTAVAILABLE;
        *appDomainId = kDefaultDomainId;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ExecuteApplication(LPCWSTR, DWORD, LPCWSTR*, DWORD, LPCWSTR*, int*) override
    {
        return E_NOTIMPL;
    }

    // Checks nothing itself; arguments and the started state are left to Execute, and its HRESULT
    // is what the lambda returns. The managed method runs on the calling thread, so this call
    // lasts as long as that method does.
    HRESULT STDMETHODCALLTYPE ExecuteInDefaultAppDomain(LPCWSTR assemblyPath, LPCWSTR typeName,
                                                        LPCWSTR methodName, LPCWSTR argument,
                                                        DWORD* returnValue) override
    {
        return Guarded([&] {
            return ManagedRuntime::Instance().Execute(assemblyPath, typeName, methodName, argument,
                                                      returnValue);
        });
    }
};

}  // namespace

HRESULT CreateRuntimeHost(REFIID riid, void** out)
{
    return HandOut(new RuntimeHost, riid, out);
}

}  // namespace clr
