// Graphics over a Cairo context: the measuring surface, or an image's canvas.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "gfx/cairo/handles.h"
#include "gfx/cairo/straight_alpha.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

// What an image's canvas tells the image: the solid colours drawn since the
// last clear (for exact straight alpha), the colour of that clear, and whether
// its pixels were handed out.
class ImageState {
public:
    void Cleared(std::uint32_t argb);
    void Drew(std::uint32_t argb);
    std::span<const ColourKey> Keys() const { return {keys.data(), keyCount}; }
    // What a pixel left transparent holds: the red, green and blue of the
    // last clear, as a straight-alpha image keeps them (Cairo's premultiplied
    // pixels lose them). A copy of a transparent colour over an opaque clear
    // would leave that colour in straight alpha; it is not followed.
    std::uint32_t Transparent() const { return clearedRgb; }
    bool finished = false;

private:
    std::uint32_t clearedRgb = 0;
    static constexpr std::size_t kMaxKeys = 4;
    std::array<ColourKey, kMaxKeys> keys{};
    std::size_t keyCount = 0;
};

class CairoGraphics final : public Graphics {
public:
    // `image` is null for a measuring surface; its context may be null too,
    // and is then made when something is first drawn on it (measuring needs
    // none).
    CairoGraphics(CairoPtr cr, ImageState* image) : cr(std::move(cr)), image(image) {}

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

private:
    Status StrokePath(const Pen& pen, const Path& path);
    Status FillOutlines(const SolidBrush& brush, const Path& path);
    Status Drawable();
    Status Result(std::uint32_t argb) const;
    void SetSource(std::uint32_t argb) const;

    CairoPtr cr;
    ImageState* image;
    cairo_antialias_t textAntialias = CAIRO_ANTIALIAS_GRAY;
    cairo_operator_t compositing = CAIRO_OPERATOR_OVER;
    cairo_antialias_t smoothing = CAIRO_ANTIALIAS_NONE;
};

}  // namespace gfx::cairo
