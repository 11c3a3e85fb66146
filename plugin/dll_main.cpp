// The library entry point. Runs after the library's static objects
// (HintText, CurrentText, the meta host) have been built.
#include <windows.h>

#include "bridge/runtime_host.h"
#include "plugin/plugin_state.h"

namespace {

// A library that was detached and stays mapped (the Linux build is linked
// -z nodelete, as the embedded runtime can't be torn down) is attached again
// without its static objects being built again. The state they give a fresh
// library is made again here, so that a later start-up finds a meta host.
void InitialiseAgain()
{
    RestoreInitialState();
    if (MetaHost == nullptr) MetaHost = CreateMetaHost();
}

}  // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
#else
extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason,
                                                               LPVOID reserved);
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    static bool attachedBefore = false;
    if (reason == DLL_PROCESS_ATTACH) {
        if (attachedBefore) InitialiseAgain();
        attachedBefore = true;
        ModuleInstance = instance;
    }
    return TRUE;
}
