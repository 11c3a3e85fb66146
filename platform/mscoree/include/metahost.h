// The CLR hosting interfaces for Windows. <mscoree.h> declares
// ICLRRuntimeHost; MinGW lacks ICLRMetaHost and ICLRRuntimeInfo, which
// clr_runtime_interfaces.h declares for both platforms. CLRCreateInstance is
// resolved from mscoree.dll when it is first called (clr_create_instance.cpp).
#pragma once

#include <windows.h>

#include <mscoree.h>

#include "platform/hosting/clr_runtime_interfaces.h"

// mscoree's CLRCreateInstance; a negative HRESULT when mscoree.dll or the
// function can't be had.
extern "C" HRESULT WINAPI CLRCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* interface_);
