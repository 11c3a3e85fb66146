// CLRCreateInstance, the library's one export.
#include <metahost.h>

#include "platform/clr/clr_guids.h"
#include "platform/clr/src/guarded.h"
#include "platform/clr/src/hosting_objects.h"

HRESULT CLRCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* interface_)
{
    return clr::Guarded([&] {
        if (interface_ == nullptr) return E_POINTER;
        *interface_ = nullptr;
        // The output is already null here, so a refusal leaves no stale pointer.
        if (clsid != CLSID_CLRMetaHost) return CLASS_E_CLASSNOTAVAILABLE;
        // On success the caller owns the new object's one reference.
        return clr::CreateMetaHost(riid, interface_);
    });
}
