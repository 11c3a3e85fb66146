// What the stress tests' threads share: the UI thread's pass over its queue,
// and an owner for the sources the host creates.
#pragma once

#include <memory>

#include "host/obsapi.h"

namespace test {

// Dispatches every message waiting for this thread; true if there was any.
inline bool PumpOnce()
{
    MSG msg;
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
        any = true;
    }
    return any;
}

struct SourceDeleter {
    void operator()(ImageSource* source) const { delete source; }
};
using SourcePtr = std::unique_ptr<ImageSource, SourceDeleter>;

}  // namespace test
