// Runs the body of an exported or interface function so that no C++
// exception leaves it: allocation failures become E_OUTOFMEMORY, anything
// else E_FAIL.
#pragma once

#include <windows.h>

#include <new>

namespace clr {

template <typename Body>
HRESULT Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace clr
