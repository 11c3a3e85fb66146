// The port's objects over their GDI and GDI+ handles.
#pragma once

#include "gfx/drawing_port.h"
#include "gfx/gdiplus/gdiplus_handles.h"

namespace gfx::gdiplus {

inline Status ToStatus(Gdiplus::GpStatus status)
{
    return static_cast<Status>(status);
}

class GdiFontObject final : public GdiFont {
public:
    explicit GdiFontObject(FontHandleOwner handle) : handle(std::move(handle)) {}
    bool Describe(LOGFONTW* description) const override;
    HFONT Handle() const { return handle.get(); }

private:
    FontHandleOwner handle;
};

class FontObject final : public Font {
public:
    explicit FontObject(GpFontOwner font) : font(std::move(font)) {}
    Gdiplus::GpFont* Get() const { return font.get(); }

private:
    GpFontOwner font;
};

class StringFormatObject final : public StringFormat {
public:
    explicit StringFormatObject(GpStringFormatOwner format) : format(std::move(format)) {}
    Status SetFlags(int flags) override;
    Status SetTrimming(int trimming) override;
    Gdiplus::GpStringFormat* Get() const { return format.get(); }

private:
    GpStringFormatOwner format;
};

class PathObject final : public Path {
public:
    explicit PathObject(GpPathOwner path) : path(std::move(path)) {}
    Status AddString(const WCHAR* text, int length, const Font& font, const RectF& layout,
                     const StringFormat& format) override;
    std::unique_ptr<Path> Clone() const override;
    Gdiplus::GpPath* Get() const { return path.get(); }

private:
    GpPathOwner path;
};

// Graphics over a GDI+ graphics object; for a measuring surface it also owns
// the memory device context under it (released after the graphics).
class GraphicsObject final : public Graphics {
public:
    GraphicsObject(DcOwner dc, GpGraphicsOwner graphics) : dc(std::move(dc)), graphics(std::move(graphics)) {}
    explicit GraphicsObject(GpGraphicsOwner graphics) : graphics(std::move(graphics)) {}

    Status SetTextRenderingHint(TextRenderingHint hint) override;
    Status SetCompositingMode(CompositingMode mode) override;
    Status SetSmoothingMode(SmoothingMode mode) override;
    Status MeasureString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                         const StringFormat* format, RectF* box) override;
    Status Clear(std::uint32_t argb) override;
    Status FillRectangle(const SolidBrush& brush, const RectF& rect) override;
    Status DrawString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                      const StringFormat* format, const SolidBrush& brush) override;
    Status DrawPath(const Pen& pen, const Path& path) override;
    Status FillPath(const SolidBrush& brush, const Path& path) override;

    Status Flush();
    // The red, green and blue of the last clear.
    std::uint32_t ClearedRgb() const { return clearedRgb; }

private:
    DcOwner dc;  // declared first: outlives the graphics drawn on it
    GpGraphicsOwner graphics;
    std::uint32_t clearedRgb = 0;
};

// A DIB section on a memory device context, a 32bppARGB GDI+ bitmap over its
// memory and the bitmap's graphics. Released graphics first, then the
// bitmap, the DIB section and the device context.
class ImageObject final : public Image {
public:
    static std::unique_ptr<ImageObject> Create(int width, int height);

    int Width() const override { return width; }
    int Height() const override { return height; }
    Graphics& Canvas() override { return *canvas; }
    const std::uint8_t* Pixels() override;

private:
    ImageObject(int width, int height) : width(width), height(height) {}

    int width;
    int height;
    DcOwner dc;
    BitmapHandleOwner dib;
    std::uint8_t* bits = nullptr;  // the DIB section's memory
    GpBitmapOwner bitmap;
    std::unique_ptr<GraphicsObject> canvas;
};

}  // namespace gfx::gdiplus
