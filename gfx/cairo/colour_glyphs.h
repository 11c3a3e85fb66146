// Glyphs of colour fonts (emoji) in outlined text. They have no outlines
// (Cairo would trace their bitmaps into squares, filled in the text's colour),
// so a path keeps them as glyphs: drawn in their own colours over the fill,
// and outlined along their silhouette.
#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <vector>

#include "gfx/cairo/handles.h"
#include "gfx/cairo/outline_raster.h"

namespace gfx::cairo {

struct GlyphStringFree {
    void operator()(PangoGlyphString* glyphs) const { pango_glyph_string_free(glyphs); }
};
using GlyphStringPtr = std::unique_ptr<PangoGlyphString, GlyphStringFree>;

// A run of colour glyphs with its origin on the baseline.
struct ColourRun {
    ColourRun(PangoFont* font, const PangoGlyphString* glyphs, double x, double y);
    ColourRun(const ColourRun& other);
    ColourRun& operator=(const ColourRun&) = delete;
    ColourRun(ColourRun&&) = default;

    GObjectPtr<PangoFont> font;
    GlyphStringPtr glyphs;
    double x, y;
};

// While it lives, the glyphs of the colour runs of `layout` are empty glyphs,
// so that a path made of the layout leaves them out; each such run, placed as
// the layout is at (x, y), is appended to `runs`. The glyphs come back when it
// goes.
class HiddenColourGlyphs {
public:
    HiddenColourGlyphs(PangoLayout* layout, double x, double y, std::vector<ColourRun>& runs);
    ~HiddenColourGlyphs();
    HiddenColourGlyphs(const HiddenColourGlyphs&) = delete;
    HiddenColourGlyphs& operator=(const HiddenColourGlyphs&) = delete;

private:
    struct Hidden {
        PangoGlyphString* glyphs;
        std::vector<PangoGlyph> ids;
    };
    std::vector<Hidden> hidden;
};

// Draws the runs with the current operator, in their own colours under
// `alpha` (Cairo draws colour glyphs opaque whatever the source).
void ShowColourRuns(cairo_t* cr, const std::vector<ColourRun>& runs, double alpha);

// Appends the outlines of the runs' silhouettes (where their glyphs cover half
// a pixel) as closed contours of segments.
void AppendSilhouettes(const std::vector<ColourRun>& runs, std::vector<Segment>& segments);

}  // namespace gfx::cairo
