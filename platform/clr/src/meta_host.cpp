// ICLRMetaHost: the entry to the one runtime version this host provides.
#include <metahost.h>

#include <string_view>

#include "platform/clr/clr_guids.h"
#include "platform/clr/src/com_object.h"
#include "platform/clr/src/guarded.h"
#include "platform/clr/src/hosting_objects.h"
#include "platform/clr/src/utf16_text.h"

namespace clr {

namespace {

// Keeps no state of its own. GetRuntime is the only method that does work; the others must still
// be overridden, since one left pure virtual would make the class abstract and `new MetaHost`
// would not compile.
class MetaHost final : public ComObject<ICLRMetaHost, IID_ICLRMetaHost> {
public:
    HRESULT STDMETHODCALLTYPE GetRuntime(LPCWSTR version, REFIID riid, LPVOID* runtime) override
    {
        return Guarded([&] {
            if (runtime == nullptr) return E_POINTER;
            *runtime = nullptr;
            if (version == nullptr) return E_POINTER;
            // The whole text must match, length and case included: "v4.0" is refused, not taken as
            // a prefix of the full version. *runtime is already null by then, so a refused caller
            // holds no stale pointer.
            if (View(version) != std::u16string_view(kClrRuntimeVersion)) return CLR_E_SHIM_RUNTIME;
            return CreateRuntimeInfo(riid, runtime);
        });
    }

    HRESULT STDMETHODCALLTYPE GetVersionFromFile(LPCWSTR, LPWSTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumerateInstalledRuntimes(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumerateLoadedRuntimes(HANDLE, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestRuntimeLoadedNotification(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryLegacyV2RuntimeBinding(REFIID, LPVOID* unknown) override
    {
        // Cleared although the call fails, so a caller that ignores the HRESULT finds null.
        if (unknown != nullptr) *unknown = nullptr;
        return E_NOTIMPL;
    }
    // Comes back to the caller and leaves the process running.
    HRESULT STDMETHODCALLTYPE ExitProcess(INT) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateMetaHost(REFIID riid, void** out)
{
    return HandOut(new MetaHost, riid, out);
}

}  // namespace clr
