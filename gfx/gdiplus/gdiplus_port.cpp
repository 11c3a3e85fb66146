/*
 * Turns GDI and GDI+ flat calls into the port's owned objects. A creation function gets a raw
 * handle, treats a failed status or a null handle as failure and returns null, and otherwise
 * passes the handle straight to an owner, so no later exit can leak it. Both ways of making a
 * drawing font from a description end in the same helper, which borrows a temporary memory device
 * context from its caller.
 */
#include "gfx/gdiplus/gdiplus_port.h"

#include "gfx/gdiplus/gdiplus_objects.h"

namespace gfx {

Port& DefaultPort()
{
    // Built on the first call, and the language makes that first call safe from several threads.
    // ActivePort comes here whenever no ScopedPort is in force.
    static gdiplus::GdiplusPort port;
    return port;
}

}  // namespace gfx

namespace gfx::gdiplus {

namespace {

// Only borrows `dc`: the caller keeps it alive for the call and releases it afterwards.
std::unique_ptr<Font> FontOn(HDC dc, const LOGFONTW& description)
{
    Gdiplus::GpFont* font = nullptr;
    if (flat::GdipCreateFontFromLogfontW(dc, &description, &font) != Gdiplus::Ok || font == nullptr)
        return nullptr;
    return std::make_unique<FontObject>(GpFontOwner(font));
}

}  // namespace

std::unique_ptr<GdiFont> GdiplusPort::CreateGdiFont(const LOGFONTW& description)
{
    FontHandleOwner font(CreateFontIndirectW(&description));
    if (!font) return nullptr;
    return std::make_unique<GdiFontObject>(std::move(font));
}

std::unique_ptr<Font> GdiplusPort::CreateFontFromGdiFont(const GdiFont& font)
{
    // Held to the end of the function because both routes to a font below need it.
    const DcOwner dc(CreateCompatibleDC(nullptr));
    if (!dc) return nullptr;
    // The description is read back in its wide form: the ANSI form loses a
    // face name outside the ANSI code page (宋体 under code page 1252).
    LOGFONTW description = {};
    if (font.Describe(&description)) return FontOn(dc.get(), description);

    Gdiplus::GpFont* fromDc = nullptr;
    if (flat::GdipCreateFontFromDC(dc.get(), &fromDc) != Gdiplus::Ok || fromDc == nullptr) return nullptr;
    return std::make_unique<FontObject>(GpFontOwner(fromDc));
}

std::unique_ptr<Font> GdiplusPort::CreateFontFromLogfont(const LOGFONTW& description)
{
    const DcOwner dc(CreateCompatibleDC(nullptr));
    if (!dc) return nullptr;
    return FontOn(dc.get(), description);
}

std::unique_ptr<StringFormat> GdiplusPort::CreateStringFormat()
{
    Gdiplus::GpStringFormat* generic = nullptr;  // shared by GDI+, not ours to delete
    if (flat::GdipStringFormatGetGenericTypographic(&generic) != Gdiplus::Ok || generic == nullptr)
        return nullptr;
    // SetFlags and SetTrimming change the format they are called on, so the caller gets a clone of
    // its own and the shared one stays as GDI+ made it.
    Gdiplus::GpStringFormat* copy = nullptr;
    if (flat::GdipCloneStringFormat(generic, &copy) != Gdiplus::Ok || copy == nullptr) return nullptr;
    return std::make_unique<StringFormatObject>(GpStringFormatOwner(copy));
}

std::unique_ptr<Graphics> GdiplusPort::CreateMeasuringGraphics()
{
    DcOwner dc(CreateCompatibleDC(nullptr));
    if (!dc) return nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    if (flat::GdipCreateFromHDC(dc.get(), &graphics) != Gdiplus::Ok || graphics == nullptr) return nullptr;
    // The device context moves in with the graphics, which goes on using it after this function
    // returns.
    return std::make_unique<GraphicsObject>(std::move(dc), GpGraphicsOwner(graphics));
}

std::unique_ptr<Image> GdiplusPort::CreateImage(int width, int height)
{
    return ImageObject::Create(width, height);
}

std::unique_ptr<Path> GdiplusPort::CreatePath(FillMode fillMode)
{
    Gdiplus::GpPath* path = nullptr;
    // Anything other than Winding becomes Alternate.
    const Gdiplus::FillMode mode =
        fillMode == FillMode::Winding ? Gdiplus::FillModeWinding : Gdiplus::FillModeAlternate;
    if (flat::GdipCreatePath(mode, &path) != Gdiplus::Ok || path == nullptr) return nullptr;
    return std::make_unique<PathObject>(GpPathOwner(path));
}

}  // namespace gfx::gdiplus
