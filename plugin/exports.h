// The functions the host looks up by name in the plug-in library: the four
// of every plug-in, and the wait of hosts that write frames.
#pragma once

#include <windows.h>

#include "host/obsapi.h"

#if defined(_WIN32)
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PLUGIN_EXPORT bool LoadPlugin();
PLUGIN_EXPORT void UnloadPlugin();
PLUGIN_EXPORT const WCHAR* GetPluginName();
PLUGIN_EXPORT const WCHAR* GetPluginDescription();

// Blocks until the renders pending for that source (one of this plug-in's;
// any other is left alone) have finished, so that the next refresh uploads
// them. For hosts that write frames and want the same frames on every run; a
// live host never calls it.
PLUGIN_EXPORT void WaitForPendingRenders(ImageSource* source);
