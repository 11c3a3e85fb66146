/*
 * Takes the glyphs of colour fonts out of a Pango layout, draws them in their own colours and
 * traces their silhouettes. HiddenColourGlyphs copies such runs and blanks them in the layout for
 * as long as it lives, so that a path taken meanwhile leaves them out. The copied runs later go to
 * ShowColourRuns for the fill and to AppendSilhouettes for the outline's band.
 */
#include "gfx/cairo/colour_glyphs.h"

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gfx::cairo {
namespace {

struct LayoutIterFree {
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};
using LayoutIterPtr = std::unique_ptr<PangoLayoutIter, LayoutIterFree>;

// A pixel of the silhouette's mask counts as covered from half coverage.
constexpr int kHalfCovered = 128;

bool IsColourFont(PangoFont* font)
{
    if (font == nullptr || !PANGO_IS_CAIRO_FONT(font)) return false;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (scaled == nullptr || cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return false;
    // Each successful lock needs its unlock, so the flag is read into a variable first. It
    // describes the whole face, so a run counts as coloured even if some of its glyphs are not.
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    if (face == nullptr) return false;
    const bool colour = FT_HAS_COLOR(face);
    cairo_ft_scaled_font_unlock_face(scaled);
    return colour;
}

// The segments of the half-coverage contour of an A8 mask whose border pixels
// are empty, by marching squares between pixel centres; (left, top) is the
// mask's first pixel in user space.
void TraceContour(const std::uint8_t* mask, int width, int height, int stride, double left, double top,
                  std::vector<Segment>& segments)
{
    auto at = [&](int x, int y) {
        return static_cast<int>(mask[static_cast<std::ptrdiff_t>(y) * stride + x]);
    };
    // A cell spans four neighbouring pixel centres, hence one fewer cell than pixels in each
    // direction.
    for (int y = 0; y + 1 < height; ++y) {
        for (int x = 0; x + 1 < width; ++x) {
            // Corners clockwise from the top left; where the contour crosses
            // each side between two of them.
            const int v[4] = {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)};
            const double cx[4] = {0, 1, 1, 0};
            const double cy[4] = {0, 0, 1, 1};
            float px[4], py[4];
            int crossings = 0;
            for (int side = 0; side < 4; ++side) {
                const int a = side, b = (side + 1) % 4;
                // Sides with both ends covered or both uncovered have no crossing. Passing this
                // test also means the two values differ, so the division below is never by zero.
                if ((v[a] >= kHalfCovered) == (v[b] >= kHalfCovered)) continue;
                // Linear interpolation along the side: from 0 to 255, t is 128 / 255, about 0.502.
                // On the top side with left = 10 and x = 3 that puts px at 10 + 3 + 0.5 + 0.502,
                // about 14.002.
                const double t = static_cast<double>(kHalfCovered - v[a]) / (v[b] - v[a]);
                px[crossings] = static_cast<float>(left + x + 0.5 + cx[a] + t * (cx[b] - cx[a]));
                py[crossings] = static_cast<float>(top + y + 0.5 + cy[a] + t * (cy[b] - cy[a]));
                ++crossings;
            }
            // Two crossings: one piece; four (a saddle): two, either way.
            for (int k = 0; k + 1 < crossings; k += 2) {
                // Going round the cell ends where it began, so the crossings number 0, 2 or 4.
                // They are paired in the order of the sides, so a segment's direction doesn't tell
                // which side of it is covered.
                segments.push_back({px[k], py[k], px[k + 1], py[k + 1]});
            }
        }
    }
}

}  // namespace

// Takes a reference to the font and a copy of the glyphs, so the run survives the layout and the
// blanking of its glyphs.
ColourRun::ColourRun(PangoFont* font, const PangoGlyphString* glyphs, double x, double y)
    : font(GObjectPtr<PangoFont>(PANGO_FONT(g_object_ref(font)))),
      glyphs(pango_glyph_string_copy(const_cast<PangoGlyphString*>(glyphs))),
      x(x),
      y(y)
{
}

ColourRun::ColourRun(const ColourRun& other)
    : ColourRun(other.font.get(), other.glyphs.get(), other.x, other.y)
{
}

HiddenColourGlyphs::HiddenColourGlyphs(PangoLayout* layout, double x, double y, std::vector<ColourRun>& runs)
{
    const LayoutIterPtr iter(pango_layout_get_iter(layout));
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run(iter.get());
        // A null run marks the end of a line. In a do-while, `continue` jumps to the condition, so
        // the iterator still moves on.
        if (run == nullptr || run->glyphs == nullptr || !IsColourFont(run->item->analysis.font)) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter.get(), nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(iter.get());
        // Has to come before the blanking below, or the copy would hold empty glyphs. Pango's
        // units are 1/1024 pixel: a baseline of 20480 adds 20 to y.
        runs.emplace_back(run->item->analysis.font, run->glyphs,
                          x + static_cast<double>(logical.x) / PANGO_SCALE,
                          y + static_cast<double>(baseline) / PANGO_SCALE);
        Hidden kept{run->glyphs, {}};
        kept.ids.reserve(static_cast<std::size_t>(run->glyphs->num_glyphs));
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) kept.ids.push_back(run->glyphs->glyphs[i].glyph);
        hidden.push_back(std::move(kept));
        // Only the glyph ids change; the widths stay, so the text after the run keeps its place.
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) run->glyphs->glyphs[i].glyph = PANGO_GLYPH_EMPTY;
    } while (pango_layout_iter_next_run(iter.get()));
}

// Writes through plain pointers into the layout's runs, so the layout must outlive this object and
// must not be laid out anew meanwhile.
HiddenColourGlyphs::~HiddenColourGlyphs()
{
    for (const Hidden& h : hidden) {
        for (std::size_t i = 0; i < h.ids.size(); ++i) h.glyphs->glyphs[i].glyph = h.ids[i];
    }
}

void ShowColourRuns(cairo_t* cr, const std::vector<ColourRun>& runs, double alpha)
{
    if (alpha <= 0) return;
    for (const ColourRun& run : runs) {
        if (alpha >= 1) {
            cairo_move_to(cr, run.x, run.y);
            pango_cairo_show_glyph_string(cr, run.font.get(), run.glyphs.get());
            continue;
        }
        // Through a group of the run's ink only, painted under the alpha.
        PangoRectangle ink;
        pango_glyph_string_extents(run.glyphs.get(), run.font.get(), &ink, nullptr);
        cairo_save(cr);
        // The margin allows for fractions and smoothed edges: with run.x = 10.4, ink.x = 0 and an
        // ink width of 7.2 pixels, the clip runs from 9 to 20 while the ink ends at 17.6.
        cairo_rectangle(cr, std::floor(run.x + static_cast<double>(ink.x) / PANGO_SCALE) - 1,
                        std::floor(run.y + static_cast<double>(ink.y) / PANGO_SCALE) - 1,
                        std::ceil(static_cast<double>(ink.width) / PANGO_SCALE) + 3,
                        std::ceil(static_cast<double>(ink.height) / PANGO_SCALE) + 3);
        cairo_clip(cr);
        // The alpha is applied once to the finished group; applied glyph by glyph, overlapping
        // ones would show through each other.
        cairo_push_group(cr);
        cairo_move_to(cr, run.x, run.y);
        pango_cairo_show_glyph_string(cr, run.font.get(), run.glyphs.get());
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
    // Drops the current point left by cairo_move_to, so it can't start the next path.
    cairo_new_path(cr);
}

void AppendSilhouettes(const std::vector<ColourRun>& runs, std::vector<Segment>& segments)
{
    for (const ColourRun& run : runs) {
        PangoRectangle ink;
        pango_glyph_string_extents(run.glyphs.get(), run.font.get(), &ink, nullptr);
        // A border of empty pixels all round closes every contour.
        const double left = std::floor(run.x + static_cast<double>(ink.x) / PANGO_SCALE) - 2;
        const double top = std::floor(run.y + static_cast<double>(ink.y) / PANGO_SCALE) - 2;
        // Since `left` lies two pixels before the ink's first one, 5 more leave empty pixels at
        // the far end too: ink from 10.4 to 17.6 gets a mask from 8 to 21.
        const int width = static_cast<int>(std::ceil(static_cast<double>(ink.width) / PANGO_SCALE)) + 5;
        const int height = static_cast<int>(std::ceil(static_cast<double>(ink.height) / PANGO_SCALE)) + 5;
        // A run too large for a Cairo image surface is skipped and adds no silhouette.
        if (width <= 0 || height <= 0 || width > 32767 || height > 32767) continue;
        SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
        CairoPtr cr(cairo_create(mask.get()));
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) continue;
        // Puts (left, top) on the mask's first pixel; TraceContour adds the same offsets back, so
        // the segments are in user space.
        cairo_translate(cr.get(), -left, -top);
        cairo_move_to(cr.get(), run.x, run.y);
        pango_cairo_show_glyph_string(cr.get(), run.font.get(), run.glyphs.get());
        cairo_surface_flush(mask.get());
        TraceContour(cairo_image_surface_get_data(mask.get()), width, height,
                     cairo_image_surface_get_stride(mask.get()), left, top, segments);
    }
}

}  // namespace gfx::cairo
