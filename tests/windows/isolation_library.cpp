// A library that holds nothing but its resources: the module whose
// activation context the isolation-aware tests set up.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
