/*
 * Draws a text once with Pango and Cairo into an in-memory image and returns a number taken from
 * the result. RenderFloor gets a font that FontFor has scaled to the requested cell height, lays
 * the text out, paints it plain or outlined, and has Unpremultiply turn the pixels into straight
 * alpha. The Pango context is built once per thread and serves both the font measurement and the
 * layouts, so the two agree on resolution and hinting.
 */
#include "bench/text_floor.h"

#include <pango/pangocairo.h>

#include <memory>

namespace bench {
namespace {

// The free function is a template argument, not a stored pointer, so the deleter holds no state.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using Description =
    std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
// Takes void* so that one wrapper fits GObject types: the Layout alias relies on PangoLayout*
// converting to it.
void Unref(void* object)
{
    g_object_unref(object);
}
using Layout = std::unique_ptr<PangoLayout, Deleter<void, Unref>>;

// One context a thread, as a renderer keeps it: zh-cn, no hinting, 96 dpi.
PangoContext* Context()
{
    thread_local PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
        PangoContext* made = pango_font_map_create_context(map);
        pango_context_set_language(made, pango_language_from_string("zh-cn"));
        // Glyph positions stay fractional, in keeping with the unhinted metrics set below.
        pango_context_set_round_glyph_positions(made, FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(made, options);
        cairo_font_options_destroy(options);
        return made;
    }();
    return context;
}

// The em size whose ascent + descent is the cell height (worked out once).
Description FontFor(const FloorRequest& request)
{
    Description description(pango_font_description_new());
    pango_font_description_set_family(description.get(), request.family.c_str());
    // A trial size, with the em equal to the cell height, only to measure how tall the font comes
    // out.
    pango_font_description_set_absolute_size(description.get(), request.cellHeight * PANGO_SCALE);
    PangoFont* font = pango_context_load_font(Context(), description.get());
    PangoFontMetrics* metrics = pango_font_get_metrics(font, pango_language_from_string("zh-cn"));
    const int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    g_object_unref(font);
    // Height grows in proportion to size, so the trial size is scaled by wanted over measured
    // height. For a cell of 40 that measures 56 pixels (57344 Pango units), this gives 29257
    // units, about 28.6 pixels, and 28.6 * 1.4 is 40. The double keeps the product from
    // overflowing an int, which it would from a cell height of 46.
    pango_font_description_set_absolute_size(
        description.get(),
        double(request.cellHeight) * request.cellHeight * PANGO_SCALE * PANGO_SCALE / cell);
    return description;
}

void Unpremultiply(std::uint32_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const std::uint32_t a = p >> 24;
        // Alpha 0 would divide by zero, and at 255 the colours are already straight.
        if (a == 0 || a == 255) continue;
        // Adding a / 2 rounds to nearest: red 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
        // premultiplied channel is at most its alpha, so the result stays within 8 bits.
        const std::uint32_t r = (((p >> 16) & 0xFF) * 255 + a / 2) / a;
        const std::uint32_t g = (((p >> 8) & 0xFF) * 255 + a / 2) / a;
        const std::uint32_t b = ((p & 0xFF) * 255 + a / 2) / a;
        pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

}  // namespace

std::uint32_t RenderFloor(const FloorRequest& request)
{
    thread_local const FloorRequest* cachedFor = nullptr;
    thread_local Description description;
    if (cachedFor != &request) {
        description = FontFor(request);
        cachedFor = &request;
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, request.width, request.height));
    Cairo cr(cairo_create(surface.get()));
    Layout layout(pango_layout_new(Context()));
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_text(layout.get(), request.utf8.data(), static_cast<int>(request.utf8.size()));
    // Measured as a renderer must to size its image; the layout is kept for
    // the drawing.
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    cairo_set_source_rgba(cr.get(), 1.0, 0.56, 0.0, 1.0);
    if (request.outline) {
        // A stroke is centred on its path, so half of it falls outside the glyphs; the shift
        // leaves room for that at the left and top.
        const double half = request.outlineWidth / 2;
        cairo_move_to(cr.get(), half, half);
        pango_cairo_layout_path(cr.get(), layout.get());
        cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr.get(), request.outlineWidth);
        cairo_set_source_rgba(cr.get(), 0.0, 0.0, 0.0, 1.0);
        // The path is preserved for the fill, which then covers the inner half of the stroke. With
        // a width of 2, one pixel of black stays visible around the glyphs.
        cairo_stroke_preserve(cr.get());
        cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_source_rgba(cr.get(), 1.0, 0.56, 0.0, 1.0);
        cairo_fill(cr.get());
    } else {
        pango_cairo_show_layout(cr.get(), layout.get());
    }
    // Cairo may still hold drawing back; it must reach the memory before the pixels are accessed
    // directly.
    cairo_surface_flush(surface.get());
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
    Unpremultiply(pixels, static_cast<size_t>(request.width) * request.height);
    // Combines one pixel from the middle of the buffer with the layout's width in Pango units, so
    // both the drawing and the measuring feed the result.
    return pixels[static_cast<size_t>(request.width) * request.height / 2] +
           static_cast<std::uint32_t>(logical.width);
}

}  // namespace bench
