// Loading, starting, stopping and releasing the managed runtime, and the
// command channel to the managed component.
#pragma once

#include <metahost.h>

#include "host/obsapi.h"

// CLRCreateInstance(CLSID_CLRMetaHost, IID_ICLRMetaHost), or null on failure.
ICLRMetaHost* CreateMetaHost();

// GetRuntime("v4.0.30319") into RuntimeInfo, GetInterface into RuntimeHost,
// then Start. Returns the status of GetRuntime; a negative one means the
// runtime request failed and nothing else was done. MetaHost must be set.
HRESULT StartRuntime();

// "quit" and Stop when RuntimeHost is present, then the releases of
// RuntimeInfo and RuntimeHost, each set to null.
void StopRuntime();

// The release of MetaHost, set to null; the last step of a shut-down.
void ReleaseMetaHost();

// Runs the component's Command method with the command; yields its result,
// or 0 when nothing was delivered. When `status` is given it receives the
// hosting call's HRESULT (E_POINTER when there is no runtime host), so that a
// caller can tell an undelivered command from a Command that returned 0.
UINT SendCommand(const String& command, HRESULT* status = nullptr);

// The "init:" command for a notification window handle: the low 32 bits of
// the handle as a signed decimal number.
String FormatInitCommand(HWND window);
