/*
 * Implements the drawing port with calls to the flat GDI+ API on Windows types. Fonts, formats and
 * paths arrive as port interfaces, are cast back to this backend's own objects and handed on as
 * native pointers, and most results return as a port Status. Measuring adds room for ink around
 * the text, while drawing text or adding it to a path takes that room off again, so the two sides
 * must stay matched. An image shares one block of pixel memory between a GDI bitmap section and a
 * GDI+ bitmap. Clearing records a colour that reading the pixels later needs, and reading flushes
 * the canvas first.
 */
#include "gfx/gdiplus/gdiplus_objects.h"

#include <limits>

#include "gfx/gdiplus/ink_room.h"

namespace gfx::gdiplus {

namespace {

Gdiplus::RectF ToGdiplus(const RectF& rect)
{
    return Gdiplus::RectF(rect.x, rect.y, rect.width, rect.height);
}

// The cast is unchecked, so the font must come from this backend; one from another Port would be
// misread. A null font stays null and is passed on as such.
Gdiplus::GpFont* NativeFont(const Font* font)
{
    return font != nullptr ? static_cast<const FontObject*>(font)->Get() : nullptr;
}

Gdiplus::GpStringFormat* NativeFormat(const StringFormat* format)
{
    return format != nullptr ? static_cast<const StringFormatObject*>(format)->Get() : nullptr;
}

}  // namespace

// On failure the owner is empty and `status` holds the reason. The callers test the owner first
// and then return that status, so both must be set together.
GpBrushOwner MakeSolidBrush(Gdiplus::ARGB argb, Gdiplus::GpStatus* status)
{
    Gdiplus::GpSolidFill* brush = nullptr;
    *status = flat::GdipCreateSolidFill(argb, &brush);
    if (*status != Gdiplus::Ok) brush = nullptr;
    return GpBrushOwner(brush);
}

// ---------------------------------------------------------------------------
bool GdiFontObject::Describe(LOGFONTW* description) const
{
    // The wide form keeps the face name whatever the ANSI code page.
    return GetObjectW(handle.get(), sizeof(LOGFONTW), description) == sizeof(LOGFONTW);
}

// ---------------------------------------------------------------------------
Status StringFormatObject::SetFlags(int flags)
{
    // The port's flag values are GDI+'s own, so they go through without a mapping; the port's
    // constants must keep those numbers.
    return ToStatus(flat::GdipSetStringFormatFlags(format.get(), flags));
}

Status StringFormatObject::SetTrimming(int trimming)
{
    return ToStatus(
        flat::GdipSetStringFormatTrimming(format.get(), static_cast<Gdiplus::StringTrimming>(trimming)));
}

// ---------------------------------------------------------------------------
Status PathObject::AddString(const WCHAR* text, int length, const Font& font, const RectF& layout,
                             const StringFormat& format)
{
    Gdiplus::GpFont* native = NativeFont(&font);
    Gdiplus::GpFontFamily* family = nullptr;
    Gdiplus::GpStatus status = flat::GdipGetFamily(native, &family);
    if (status != Gdiplus::Ok) return ToStatus(status);
    // GdipGetFamily hands out a family object that the caller must delete. The owner is made only
    // after the call succeeded and frees it on each return below.
    const GpFontFamilyOwner familyOwner(family);

    Gdiplus::REAL size = 0.0f;
    if ((status = flat::GdipGetFontSize(native, &size)) != Gdiplus::Ok) return ToStatus(status);
    INT style = 0;
    if ((status = flat::GdipGetFontStyle(native, &style)) != Gdiplus::Ok) return ToStatus(status);

    // Laid out in the box less the room its ink needs, as drawn text is.
    const Gdiplus::RectF rect =
        InnerRect(nullptr, text, length, native, ToGdiplus(layout), NativeFormat(&format));
    // A path has no graphics of its own, which is why the room above is worked out with a null
    // one. Family, style and size are passed separately because GDI+ adds text to a path without
    // taking a font.
    return ToStatus(
        flat::GdipAddPathString(path.get(), text, length, family, style, size, &rect, NativeFormat(&format)));
}

std::unique_ptr<Path> PathObject::Clone() const
{
    Gdiplus::GpPath* copy = nullptr;
    if (flat::GdipClonePath(path.get(), &copy) != Gdiplus::Ok || copy == nullptr) return nullptr;
    return std::make_unique<PathObject>(GpPathOwner(copy));
}

// ---------------------------------------------------------------------------
Status GraphicsObject::SetTextRenderingHint(TextRenderingHint hint)
{
    // Hints and modes are cast by number here and in the next two setters, so the port's enums
    // must keep GDI+'s values, such as 4 for AntiAlias.
    return ToStatus(
        flat::GdipSetTextRenderingHint(graphics.get(), static_cast<Gdiplus::TextRenderingHint>(hint)));
}

Status GraphicsObject::SetCompositingMode(CompositingMode mode)
{
    return ToStatus(
        flat::GdipSetCompositingMode(graphics.get(), static_cast<Gdiplus::CompositingMode>(mode)));
}

Status GraphicsObject::SetSmoothingMode(SmoothingMode mode)
{
    return ToStatus(flat::GdipSetSmoothingMode(graphics.get(), static_cast<Gdiplus::SmoothingMode>(mode)));
}

// `box` is written only on success; after a failure it still holds what the caller put there.
Status GraphicsObject::MeasureString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                                     const StringFormat* format, RectF* box)
{
    const Gdiplus::RectF rect = ToGdiplus(layout);
    Gdiplus::RectF measured;
    const Gdiplus::GpStatus status =
        flat::GdipMeasureString(graphics.get(), text, length, NativeFont(font), &rect, NativeFormat(format),
                                &measured, nullptr, nullptr);
    if (status == Gdiplus::Ok) {
        // With room for the ink that reaches beyond the typographic box.
        measured = WithRoom(
            measured, RoomForInk(text, length, NativeFont(font), rect, NativeFormat(format), measured), rect);
        *box = RectF{measured.X, measured.Y, measured.Width, measured.Height};
    }
    return ToStatus(status);
}

Status GraphicsObject::Clear(std::uint32_t argb)
{
    const Gdiplus::GpStatus status = flat::GdipGraphicsClear(graphics.get(), argb);
    // Only a clear that succeeded is remembered, without its alpha: 0x80FF8040 is kept as
    // 0x00FF8040. Pixels() uses it as the ready value of a fully transparent pixel.
    if (status == Gdiplus::Ok) clearedRgb = argb & 0x00FFFFFFu;
    return ToStatus(status);
}

Status GraphicsObject::FillRectangle(const SolidBrush& brush, const RectF& rect)
{
    Gdiplus::GpStatus status = Gdiplus::Ok;
    const GpBrushOwner fill = MakeSolidBrush(brush.argb, &status);
    if (!fill) return ToStatus(status);
    return ToStatus(
        flat::GdipFillRectangle(graphics.get(), fill.get(), rect.x, rect.y, rect.width, rect.height));
}

Status GraphicsObject::DrawString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                                  const StringFormat* format, const SolidBrush& brush)
{
    Gdiplus::GpStatus status = Gdiplus::Ok;
    const GpBrushOwner fill = MakeSolidBrush(brush.argb, &status);
    if (!fill) return ToStatus(status);
    // Laid out in the box less the room its ink needs (see MeasureString).
    const Gdiplus::RectF rect =
        InnerRect(graphics.get(), text, length, NativeFont(font), ToGdiplus(layout), NativeFormat(format));
    return ToStatus(flat::GdipDrawString(graphics.get(), text, length, NativeFont(font), &rect,
                                         NativeFormat(format), fill.get()));
}

Status GraphicsObject::DrawPath(const Pen& pen, const Path& path)
{
    Gdiplus::GpPen* created = nullptr;
    // UnitWorld makes the width follow the graphics' world transform, as the port's pen is defined
    // in world units.
    Gdiplus::GpStatus status = flat::GdipCreatePen1(pen.argb, pen.width, Gdiplus::UnitWorld, &created);
    if (status != Gdiplus::Ok) return ToStatus(status);
    const GpPenOwner stroke(created);
    const Gdiplus::LineJoin join = pen.lineJoin == LineJoin::Round   ? Gdiplus::LineJoinRound
                                   : pen.lineJoin == LineJoin::Bevel ? Gdiplus::LineJoinBevel
                                                                     : Gdiplus::LineJoinMiter;
    if ((status = flat::GdipSetPenLineJoin(stroke.get(), join)) != Gdiplus::Ok) return ToStatus(status);
    return ToStatus(
        flat::GdipDrawPath(graphics.get(), stroke.get(), static_cast<const PathObject&>(path).Get()));
}

Status GraphicsObject::FillPath(const SolidBrush& brush, const Path& path)
{
    Gdiplus::GpStatus status = Gdiplus::Ok;
    const GpBrushOwner fill = MakeSolidBrush(brush.argb, &status);
    if (!fill) return ToStatus(status);
    return ToStatus(
        flat::GdipFillPath(graphics.get(), fill.get(), static_cast<const PathObject&>(path).Get()));
}

Status GraphicsObject::Flush()
{
    // The synchronous flush returns only when pending drawing is done, which reading the memory
    // directly depends on.
    return ToStatus(flat::GdipFlush(graphics.get(), Gdiplus::FlushIntentionSync));
}

// ---------------------------------------------------------------------------
std::unique_ptr<ImageObject> ImageObject::Create(int width, int height)
{
    // The stride width * 4 must fit an int: 536870911 is the largest width let through, and one
    // more would give 2147483648, past the int range.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4) return nullptr;
    // Each early return below destroys the half-built image, which releases whatever it already
    // owns.
    std::unique_ptr<ImageObject> image(new ImageObject(width, height));

    image->dc.reset(CreateCompatibleDC(nullptr));
    if (!image->dc) return nullptr;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);  // 40
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // positive: bottom-up for GDI, see Pixels()
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The bitmap section owns the pixel memory. At 32 bits a pixel its rows need no padding, so
    // they are exactly width * 4 bytes, the stride given to GDI+ below.
    image->dib.reset(CreateDIBSection(image->dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!image->dib || bits == nullptr) return nullptr;
    image->bits = static_cast<std::uint8_t*>(bits);

    // GDI+ takes the memory as rows of width * 4 bytes, the first row in
    // memory as the top row: that is the layout the port hands out.
    Gdiplus::GpBitmap* bitmap = nullptr;
    // GDI+ doesn't copy this memory but draws straight into it, so the section must outlive the
    // bitmap.
    if (flat::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB, image->bits,
                                        &bitmap) != Gdiplus::Ok ||
        bitmap == nullptr)
        return nullptr;
    image->bitmap.reset(bitmap);

    Gdiplus::GpGraphics* graphics = nullptr;
    if (flat::GdipGetImageGraphicsContext(bitmap, &graphics) != Gdiplus::Ok || graphics == nullptr)
        return nullptr;
    image->canvas = std::make_unique<GraphicsObject>(GpGraphicsOwner(graphics));
    return image;
}

const std::uint8_t* ImageObject::Pixels()
{
    canvas->Flush();
    // A pixel left transparent carries the colour of the clear, as a
    // straight-alpha image keeps it. Wine's GDI+ clears a transparent colour
    // to 0; Windows' keeps it, and this changes nothing there.
    const std::uint32_t transparent = canvas->ClearedRgb();
    if (transparent != 0) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(bits);
        // Both sides are widened before multiplying: 50000 x 50000 is 2500000000 pixels, more than
        // an int holds.
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (std::size_t i = 0; i < count; ++i) {
            // Only alpha 0 counts. After a clear to 0x00FF8040, a pixel 0x00000000 becomes
            // 0x00FF8040, while 0x01000000 keeps its value.
            if ((pixels[i] >> 24) == 0) pixels[i] = transparent;
        }
    }
    return bits;
}

}  // namespace gfx::gdiplus
