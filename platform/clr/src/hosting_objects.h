// Factories of the three hosting objects. Each makes a new object and hands
// its one reference out through the requested interface (or fails with
// E_NOINTERFACE and leaves nothing behind).
#pragma once

#include <windows.h>

namespace clr {

HRESULT CreateMetaHost(REFIID riid, void** out);
HRESULT CreateRuntimeInfo(REFIID riid, void** out);
HRESULT CreateRuntimeHost(REFIID riid, void** out);

// Copies `text` and its NUL into a caller's buffer of *length characters;
// *length receives the characters needed. A missing or short buffer gives
// HRESULT_ERROR_INSUFFICIENT_BUFFER.
HRESULT CopyToBuffer(const WCHAR* text, LPWSTR buffer, DWORD* length);

}  // namespace clr
