// Owners of the GDI and GDI+ objects the backend makes: each object is
// released by its own deletion call when its owner goes.
#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <memory>

namespace gfx::gdiplus {

namespace flat = Gdiplus::DllExports;

template <auto Release>
struct Releaser {
    template <typename T>
    void operator()(T* object) const
    {
        Release(object);
    }
};

template <typename T, auto Release>
using Owner = std::unique_ptr<T, Releaser<Release>>;

// GDI
using DcOwner = Owner<HDC__, DeleteDC>;
using FontHandleOwner = Owner<HFONT__, DeleteObject>;
using BitmapHandleOwner = Owner<HBITMAP__, DeleteObject>;

// GDI+
using GpFontOwner = Owner<Gdiplus::GpFont, flat::GdipDeleteFont>;
using GpFontFamilyOwner = Owner<Gdiplus::GpFontFamily, flat::GdipDeleteFontFamily>;
using GpStringFormatOwner = Owner<Gdiplus::GpStringFormat, flat::GdipDeleteStringFormat>;
using GpGraphicsOwner = Owner<Gdiplus::GpGraphics, flat::GdipDeleteGraphics>;
using GpBitmapOwner = Owner<Gdiplus::GpBitmap, flat::GdipDisposeImage>;
using GpBrushOwner = Owner<Gdiplus::GpBrush, flat::GdipDeleteBrush>;
using GpPathOwner = Owner<Gdiplus::GpPath, flat::GdipDeletePath>;
using GpPenOwner = Owner<Gdiplus::GpPen, flat::GdipDeletePen>;

// A solid brush of that colour, or null.
GpBrushOwner MakeSolidBrush(Gdiplus::ARGB argb, Gdiplus::GpStatus* status);

}  // namespace gfx::gdiplus
