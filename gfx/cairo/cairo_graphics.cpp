#include "gfx/cairo/cairo_graphics.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/cairo_path.h"
#include "gfx/cairo/colour_glyphs.h"
#include "gfx/cairo/guard.h"
#include "gfx/cairo/ink_room.h"
#include "gfx/cairo/text_context.h"
#include "gfx/cairo/layout_cache.h"
#include "gfx/cairo/outline_stroke.h"
#include "gfx/cairo/text_layout.h"
#include "gfx/cairo/underline.h"

namespace gfx::cairo {
namespace {

// A pen of width 0 draws lines one pixel wide.
constexpr double kThinPenWidth = 1.0;

bool Finite(const RectF& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

// The colours that exact straight alpha needs remembering: neither opaque nor
// transparent ones (those convert exactly anyway).
bool NeedsKey(std::uint32_t argb)
{
    // 0x80FF0000 has alpha 128 and needs a key; 0xFFFF0000 and 0x00FF0000 don't.
    const std::uint32_t alpha = argb >> 24;
    return alpha != 0 && alpha != 255;
}

// Restores the context's state when a drawing call ends.
class SavedState {
public:
    // The context is borrowed, so it must outlive this object. Copying is deleted because a second
    // destructor would restore once too often.
    explicit SavedState(cairo_t* cr) : cr(cr) { cairo_save(cr); }
    ~SavedState() { cairo_restore(cr); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    cairo_t* cr;
};

}  // namespace

// A clear overwrites the whole canvas, so the keys of earlier colours are dropped before the
// clear's own colour is offered to Drew. Clearing with 0x80102030 leaves clearedRgb at 0x102030
// and one key; clearing with an opaque colour leaves no key.
void ImageState::Cleared(std::uint32_t argb)
{
    clearedRgb = argb & 0x00FFFFFFu;
    keyCount = 0;
    Drew(argb);
}

void ImageState::Drew(std::uint32_t argb)
{
    // Once four keys are held, further translucent colours go unremembered until the next clear.
    if (!NeedsKey(argb) || keyCount == kMaxKeys) {
        return;
    }
    const ColourKey key{StoredPremultiplied(argb), argb};
    for (std::size_t i = 0; i < keyCount; ++i) {
        // Different colours can share one premultiplied value: at alpha 1 a channel can only be
        // stored as 0 or 1. A stored value must lead back to a single colour, so no second key is
        // added for it.
        if (keys[i].stored == key.stored) {
            return;  // The first colour drawn keeps the stored value.
        }
    }
    keys[keyCount++] = key;
}

Status CairoGraphics::SetTextRenderingHint(TextRenderingHint hint)
{
    switch (hint) {
        case TextRenderingHint::SystemDefault:  // This system smooths text in grey levels.
        case TextRenderingHint::AntiAlias:
            textAntialias = CAIRO_ANTIALIAS_GRAY;
            return Ok;
    }
    // An unlisted value leaves the current setting as it was; the other setters do the same.
    return InvalidParameter;
}

Status CairoGraphics::SetCompositingMode(CompositingMode mode)
{
    switch (mode) {
        case CompositingMode::SourceOver:
            compositing = CAIRO_OPERATOR_OVER;
            return Ok;
        case CompositingMode::SourceCopy:
            compositing = CAIRO_OPERATOR_SOURCE;
            return Ok;
    }
    return InvalidParameter;
}

// Besides the edge quality, this picks the route in StrokePath and FillOutlines: without smoothing
// they leave the shape to the stroker or to cairo_fill.
Status CairoGraphics::SetSmoothingMode(SmoothingMode mode)
{
    switch (mode) {
        case SmoothingMode::Default:
            smoothing = CAIRO_ANTIALIAS_NONE;
            return Ok;
        case SmoothingMode::AntiAlias:
            smoothing = CAIRO_ANTIALIAS_GRAY;
            return Ok;
    }
    return InvalidParameter;
}

Status CairoGraphics::MeasureString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                                    const StringFormat* format, RectF* box)
{
    return GuardStatus([&] {
        const FontSetup* setup = SetupOf(font);
        FormatValues values;
        // The box is written only on success; on each error return the caller's value is
        // untouched.
        if (setup == nullptr || box == nullptr || !ValuesOf(format, &values)) {
            return InvalidParameter;
        }
        std::shared_ptr<const VisibleLayout> laidOut;
        if (const Status status = LayOutTextKept(text, length, *setup, layout, values, &laidOut);
            status != Ok) {
            return status;
        }
        *box = MeasuredBoxWithRoom(laidOut->layout.get(), layout);
        return Ok;
    });
}

Status CairoGraphics::Clear(std::uint32_t argb)
{
    if (const Status status = Drawable(); status != Ok) {
        return status;
    }
    {
        SavedState saved(cr.get());
        // The stored compositing mode is ignored here. With the OVER operator a translucent colour
        // would blend with the old pixels, and a fully transparent one would change nothing.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        SetSource(argb);
        cairo_paint(cr.get());
    }
    if (image != nullptr) {
        // Has to come before Result, which passes the same colour to Drew: the key is then found
        // and not added twice. In the other order the reset would still be right, but the keys of
        // old colours would be searched first.
        image->Cleared(argb);
    }
    return Result(argb);
}

Status CairoGraphics::FillRectangle(const SolidBrush& brush, const RectF& rect)
{
    if (const Status status = Drawable(); status != Ok) {
        return status;
    }
    // Must precede the test for emptiness: a NaN width compares false with <= 0 and would get
    // through to Cairo.
    if (!Finite(rect)) {
        return InvalidParameter;
    }
    // Cairo would accept a negative width and fill to the left of x, so such rectangles are
    // stopped here. Nothing is drawn, hence the colour isn't recorded either.
    if (rect.width <= 0 || rect.height <= 0) {
        return Ok;
    }
    {
        SavedState saved(cr.get());
        cairo_set_operator(cr.get(), compositing);
        cairo_set_antialias(cr.get(), smoothing);
        SetSource(brush.argb);
        cairo_rectangle(cr.get(), rect.x, rect.y, rect.width, rect.height);
        cairo_fill(cr.get());
    }
    return Result(brush.argb);
}

Status CairoGraphics::DrawString(const WCHAR* text, int length, const Font* font, const RectF& layout,
                                 const StringFormat* format, const SolidBrush& brush)
{
    return GuardStatus([&] {
        if (const Status status = Drawable(); status != Ok) {
            return status;
        }
        const FontSetup* setup = SetupOf(font);
        FormatValues values;
        if (setup == nullptr || !ValuesOf(format, &values)) {
            return InvalidParameter;
        }
        SetTextAntialias(textAntialias);
        std::shared_ptr<const VisibleLayout> laidOut;
        RectF at;
        if (const Status status = LayOutWithRoom(text, length, *setup, layout, values, &laidOut, &at);
            status != Ok) {
            return status;
        }
        {
            SavedState saved(cr.get());
            if (ClipsToRect(values, layout)) {
                cairo_rectangle(cr.get(), layout.x, layout.y, layout.width, layout.height);
                cairo_clip(cr.get());
            }
            cairo_set_operator(cr.get(), compositing);
            SetSource(brush.argb);
            PangoLayout* shown = laidOut->layout.get();
            const auto show = [&] {
                if (DrawsOneUnderline(*setup)) {
                    GlyphsRunByRun(cr.get(), shown, at.x, at.y, false);
                    cairo_new_path(cr.get());
                    AppendUnderlines(cr.get(), shown, *setup, at.x, at.y);
                    cairo_fill(cr.get());
                } else {
                    cairo_move_to(cr.get(), at.x, at.y);
                    pango_cairo_show_layout(cr.get(), shown);
                }
            };
            const double alpha = static_cast<double>(brush.argb >> 24) / 255.0;
            if (alpha >= 1.0) {
                show();
            } else {
                // Cairo draws colour glyphs (emoji) opaque whatever the
                // source: they are drawn on their own, under the text's alpha.
                std::vector<ColourRun> runs;
                {
                    const HiddenColourGlyphs hidden(shown, at.x, at.y, runs);
                    show();
                }
                ShowColourRuns(cr.get(), runs, alpha);
            }
        }
        return Result(brush.argb);
    });
}

Status CairoGraphics::DrawPath(const Pen& pen, const Path& path)
{
    return GuardStatus([&] { return StrokePath(pen, path); });
}

Status CairoGraphics::StrokePath(const Pen& pen, const Path& path)
{
    if (const Status status = Drawable(); status != Ok) {
        return status;
    }
    const auto* outlines = dynamic_cast<const CairoPath*>(&path);
    if (outlines == nullptr || !std::isfinite(pen.width) || pen.width < 0) {
        return InvalidParameter;
    }
    {
        SavedState saved(cr.get());
        cairo_new_path(cr.get());
        cairo_set_operator(cr.get(), compositing);
        cairo_set_antialias(cr.get(), smoothing);
        const cairo_line_join_t join = pen.lineJoin == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                       : pen.lineJoin == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                         : CAIRO_LINE_JOIN_MITER;
        double width = pen.width;
        if (pen.width == 0) {
            width = kThinPenWidth;
            double unused = 0;
            cairo_device_to_user_distance(cr.get(), &width, &unused);
        }
        SetSource(pen.argb);
        // Smoothed round-joined outlines of glyphs are drawn from the
        // distance to the path, a fraction of the stroker's cost; anything
        // else is stroked.
        if (smoothing == CAIRO_ANTIALIAS_NONE || join != CAIRO_LINE_JOIN_ROUND ||
            !StrokeByDistance(cr.get(), *outlines->BandOutlines(cairo_get_tolerance(cr.get())), width)) {
            outlines->AppendTo(cr.get(), CairoPath::Use::Stroke);
            StrokeExactly(cr.get(), width, join);
        }
    }
    return Result(pen.argb);
}

Status CairoGraphics::FillPath(const SolidBrush& brush, const Path& path)
{
    return GuardStatus([&] { return FillOutlines(brush, path); });
}

Status CairoGraphics::FillOutlines(const SolidBrush& brush, const Path& path)
{
    if (const Status status = Drawable(); status != Ok) {
        return status;
    }
    const auto* outlines = dynamic_cast<const CairoPath*>(&path);
    if (outlines == nullptr) {
        return InvalidParameter;
    }
    {
        SavedState saved(cr.get());
        cairo_new_path(cr.get());
        cairo_set_operator(cr.get(), compositing);
        cairo_set_antialias(cr.get(), smoothing);
        cairo_set_fill_rule(cr.get(), outlines->FillRule());
        SetSource(brush.argb);
        // Smoothed, from the coverage of the flattened outlines (the
        // rasterizer's cost again a fraction); unsmoothed, by Cairo.
        if (smoothing == CAIRO_ANTIALIAS_NONE ||
            !FillByCoverage(cr.get(), *outlines->Flattened(cairo_get_tolerance(cr.get())),
                            [&] { outlines->AppendTo(cr.get(), CairoPath::Use::Fill); })) {
            outlines->AppendTo(cr.get(), CairoPath::Use::Fill);
            cairo_fill(cr.get());
        }
        ShowColourRuns(cr.get(), outlines->ColourRuns(), static_cast<double>(brush.argb >> 24) / 255.0);
    }
    return Result(brush.argb);
}

// Must succeed before a drawing call touches `cr`, which may be null until then. If making the
// context fails, `cr` stays null and the next call tries again.
Status CairoGraphics::Drawable()
{
    if (image != nullptr && image->finished) {
        return WrongState;  // The pixels were handed out.
    }
    if (!cr) {
        // A measuring surface: one pixel to draw on, whose pixels nobody reads.
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
        // The context holds its own reference to the surface, so `surface` may go at the end of
        // the block. A failed surface gives a context in an error state, so one status check
        // covers both.
        CairoPtr made(cairo_create(surface.get()));
        if (cairo_status(made.get()) != CAIRO_STATUS_SUCCESS) {
            return OutOfMemory;
        }
        cr = std::move(made);
    }
    return Ok;
}

// A Cairo context keeps its first error, so after one failure later drawing calls on it fail too.
// Called after the saved state has been restored, so an error from the restore is seen as well.
Status CairoGraphics::Result(std::uint32_t argb) const
{
    switch (cairo_status(cr.get())) {
        case CAIRO_STATUS_SUCCESS:
            if (image != nullptr) {
                image->Drew(argb);
            }
            return Ok;
        case CAIRO_STATUS_NO_MEMORY:
            return OutOfMemory;
        default:
            return GenericError;
    }
}

void CairoGraphics::SetSource(std::uint32_t argb) const
{
    // Cairo takes straight channels from 0 to 1 and premultiplies them itself: 0x80FF0000 becomes
    // red 1, green 0, blue 0, alpha about 0.5.
    auto channel = [argb](int shift) { return static_cast<double>((argb >> shift) & 0xFF) / 255.0; };
    cairo_set_source_rgba(cr.get(), channel(16), channel(8), channel(0), channel(24));
}

}  // namespace gfx::cairo
