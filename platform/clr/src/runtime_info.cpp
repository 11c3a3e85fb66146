// ICLRRuntimeInfo: the runtime "v4.0.30319", which hands out its runtime host.
#include <metahost.h>

#include <algorithm>
#include <string_view>

#include "platform/clr/clr_guids.h"
#include "platform/clr/src/com_object.h"
#include "platform/clr/src/guarded.h"
#include "platform/clr/src/hosting_objects.h"
#include "platform/clr/src/managed_runtime.h"

namespace clr {

namespace {

// Stateless like the runtime host it creates: what it reports is either fixed or read from
// ManagedRuntime at the time of the call, so two objects agree.
class RuntimeInfo final : public ComObject<ICLRRuntimeInfo, IID_ICLRRuntimeInfo> {
public:
    HRESULT STDMETHODCALLTYPE GetVersionString(LPWSTR buffer, DWORD* length) override
    {
        return CopyToBuffer(kClrRuntimeVersion, buffer, length);
    }

    HRESULT STDMETHODCALLTYPE GetRuntimeDirectory(LPWSTR, DWORD*) override { return E_NOTIMPL; }

    // The process handle is ignored; the answer concerns this process. Loaded means started here,
    // so it turns FALSE again after Stop although Mono stays initialised.
    HRESULT STDMETHODCALLTYPE IsLoaded(HANDLE, BOOL* loaded) override
    {
        if (loaded == nullptr) return E_POINTER;
        *loaded = ManagedRuntime::Instance().IsStarted() ? TRUE : FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE LoadErrorString(UINT, LPWSTR, DWORD*, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LoadLibrary(LPCWSTR, HMODULE* module) override
    {
        if (module != nullptr) *module = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetProcAddress(LPCSTR, LPVOID* proc) override
    {
        if (proc != nullptr) *proc = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetInterface(REFCLSID rclsid, REFIID riid, LPVOID* unknown) override
    {
        return Guarded([&] {
            if (unknown == nullptr) return E_POINTER;
            *unknown = nullptr;
            // The class is checked before riid is looked at, and *unknown is null by now, so an
            // unknown class leaves null behind.
            if (rclsid != CLSID_CLRRuntimeHost) return CLASS_E_CLASSNOTAVAILABLE;
            return CreateRuntimeHost(riid, unknown);
        });
    }

    // TRUE whether or not the runtime has been started.
    HRESULT STDMETHODCALLTYPE IsLoadable(BOOL* loadable) override
    {
        if (loadable == nullptr) return E_POINTER;
        *loadable = TRUE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetDefaultStartupFlags(DWORD, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultStartupFlags(DWORD*, LPWSTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BindAsLegacyV2Runtime() override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE IsStarted(BOOL* started, DWORD* startupFlags) override
    {
        // Both pointers are required, and nothing is written if either is null.
        if (started == nullptr || startupFlags == nullptr) return E_POINTER;
        *started = ManagedRuntime::Instance().IsStarted() ? TRUE : FALSE;
        *startupFlags = 0;
        return S_OK;
    }
};

}  // namespace

HRESULT CreateRuntimeInfo(REFIID riid, void** out)
{
    return HandOut(new RuntimeInfo, riid, out);
}

// Follows the two-call pattern: a null buffer yields the size, a second call the text. *length
// counts WCHARs with the NUL, so "v4.0.30319" (10 characters) needs 11.
HRESULT CopyToBuffer(const WCHAR* text, LPWSTR buffer, DWORD* length)
{
    if (length == nullptr) return E_POINTER;
    const std::u16string_view view(text);
    const DWORD needed = static_cast<DWORD>(view.size() + 1);
    // Must be worked out before *length is overwritten below; afterwards any non-null buffer would
    // seem to fit.
    const bool fits = buffer != nullptr && *length >= needed;
    *length = needed;
    // A buffer that is too small stays untouched: there is no truncated copy, just the needed size
    // in *length.
    if (!fits) return HRESULT_ERROR_INSUFFICIENT_BUFFER;
    std::copy(view.begin(), view.end(), buffer);
    // The view leaves out the NUL, so it is written separately into the place that the + 1 in
    // `needed` accounts for.
    buffer[view.size()] = u'\0';
    return S_OK;
}

}  // namespace clr
