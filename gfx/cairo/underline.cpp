#include "gfx/cairo/underline.h"

#include <pango/pangocairo.h>

#include <memory>

namespace gfx::cairo {
namespace {

struct LayoutIterFree {
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};
using LayoutIterPtr = std::unique_ptr<PangoLayoutIter, LayoutIterFree>;

struct MetricsFree {
    void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};

struct FontFree {
    void operator()(PangoFont* font) const { g_object_unref(font); }
};

constexpr double ToPixels(int units)
{
    return static_cast<double>(units) / PANGO_SCALE;
}

}  // namespace

bool DrawsOneUnderline(const FontSetup& font)
{
    return font.underline && !font.strikeout;
}

void GlyphsRunByRun(cairo_t* cr, PangoLayout* layout, double x, double y, bool outlines)
{
    const LayoutIterPtr iter(pango_layout_get_iter(layout));
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run(iter.get());
        if (run == nullptr || run->glyphs == nullptr) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter.get(), nullptr, &logical);
        const double baseline = y + ToPixels(pango_layout_iter_get_baseline(iter.get()));
        cairo_move_to(cr, x + ToPixels(logical.x), baseline);
        if (outlines) {
            pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
        } else {
            pango_cairo_show_glyph_string(cr, run->item->analysis.font, run->glyphs);
        }
    } while (pango_layout_iter_next_run(iter.get()));
}

void AppendUnderlines(cairo_t* cr, PangoLayout* layout, const FontSetup& font, double x, double y)
{
    PangoContext* context = pango_layout_get_context(layout);
    const std::unique_ptr<PangoFont, FontFree> primary(
        pango_context_load_font(context, font.description.get()));
    if (!primary) return;
    const std::unique_ptr<PangoFontMetrics, MetricsFree> metrics(
        pango_font_get_metrics(primary.get(), pango_context_get_language(context)));
    if (!metrics) return;
    const double position = ToPixels(pango_font_metrics_get_underline_position(metrics.get()));
    const double thickness = ToPixels(pango_font_metrics_get_underline_thickness(metrics.get()));
    if (thickness <= 0) return;
    const LayoutIterPtr iter(pango_layout_get_iter(layout));
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        if (logical.width <= 0) continue;
        const double baseline = y + ToPixels(pango_layout_iter_get_baseline(iter.get()));
        cairo_rectangle(cr, x + ToPixels(logical.x), baseline - position, ToPixels(logical.width), thickness);
    } while (pango_layout_iter_next_line(iter.get()));
}

}  // namespace gfx::cairo
