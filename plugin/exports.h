// The four functions the host looks up by name in the plug-in library.
#pragma once

#include <windows.h>

#if defined(_WIN32)
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PLUGIN_EXPORT bool LoadPlugin();
PLUGIN_EXPORT void UnloadPlugin();
PLUGIN_EXPORT const WCHAR* GetPluginName();
PLUGIN_EXPORT const WCHAR* GetPluginDescription();
