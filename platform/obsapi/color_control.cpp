/*
 * Keeps the latest module and a call count in two separate process-wide atomics, so a reader may
 * see one updated before the other.
 */
#include "platform/obsapi/color_control.h"

#include <atomic>

namespace {

std::atomic<HINSTANCE> module{nullptr};
std::atomic<unsigned> calls{0};

}  // namespace

void InitColorControl(HINSTANCE instance)
{
    module.store(instance);
    ++calls;
}

HINSTANCE ColorControlModule()
{
    return module.load();
}

unsigned ColorControlCalls()
{
    return calls.load();
}

void ResetColorControl()
{
    module.store(nullptr);
    calls.store(0);
}
