// GDI+ for the whole run of the host.
#include "hostapp/drawing_runtime.h"

#include <windows.h>
#include <gdiplus.h>

DrawingRuntime::DrawingRuntime()
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR handle = 0;
    started = Gdiplus::GdiplusStartup(&handle, &input, nullptr) == Gdiplus::Ok;
    token = handle;
}

DrawingRuntime::~DrawingRuntime()
{
    if (started) Gdiplus::GdiplusShutdown(static_cast<ULONG_PTR>(token));
}
