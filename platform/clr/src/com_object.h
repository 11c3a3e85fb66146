// Reference counting and QueryInterface for an object that implements one
// COM interface; the object deletes itself when its last reference goes.
#pragma once

#include <windows.h>

#include <atomic>

namespace clr {

template <typename Interface, const IID& InterfaceId>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == InterfaceId) {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return references_.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    std::atomic<ULONG> references_{1};  // the creator's reference
};

// Hands a new object's one reference out through an interface request: the
// reference moves to *out when the object supports riid, else it is dropped.
template <typename Object>
HRESULT HandOut(Object* object, REFIID riid, void** out)
{
    const HRESULT status = object->QueryInterface(riid, out);
    object->Release();
    return status;
}

}  // namespace clr
