// Keeps exceptions inside the backend: a failing call gives a status or null.
#pragma once

#include <memory>
#include <new>

#include "gfx/drawing_port.h"

namespace gfx::cairo {

template <class F>
Status GuardStatus(F&& call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (...) {
        return GenericError;
    }
}

template <class T, class F>
std::unique_ptr<T> GuardCreate(F&& call) noexcept
{
    try {
        return call();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace gfx::cairo
