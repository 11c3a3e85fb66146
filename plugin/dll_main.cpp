// The library entry point. Runs after the library's static objects
// (HintText, CurrentText, the meta host) have been built.
#include <windows.h>

#include "plugin/plugin_state.h"

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
#else
extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) ModuleInstance = instance;
    return TRUE;
}
