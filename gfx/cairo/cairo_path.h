// A path of glyph outlines, kept as a copy of Cairo path data.
#pragma once

#include <cairo.h>

#include <memory>
#include <mutex>
#include <vector>

#include "gfx/cairo/colour_glyphs.h"
#include "gfx/cairo/outline_raster.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

class CairoPath final : public Path {
public:
    explicit CairoPath(FillMode fillMode) : fillMode(fillMode) {}
    Status AddString(const WCHAR* text, int length, const Font& font, const RectF& layout,
                     const StringFormat& format) override;
    std::unique_ptr<Path> Clone() const override;

    // What the outlines are drawn for: a subpath repeated at the same place
    // (a stack of combining marks shares one outline) is stroked once, and
    // filled by the even-odd rule once when it comes an odd number of times,
    // not at all when even; that is exactly what all the copies draw.
    enum class Use { Fill, Stroke };
    // Appends the outlines to the current path of `cr`.
    void AppendTo(cairo_t* cr, Use use) const;
    // The outlines flattened at that tolerance (kept for the next call).
    std::shared_ptr<const Contours> Flattened(double tolerance) const;
    // Those outlines and the silhouettes of the colour glyphs: what the
    // outline's band follows.
    std::shared_ptr<const Contours> BandOutlines(double tolerance) const;
    // The glyphs of colour fonts, left out of the outlines: drawn over the
    // fill in their own colours.
    const std::vector<ColourRun>& ColourRuns() const { return colourRuns; }
    // The fill rule the path was made with.
    cairo_fill_rule_t FillRule() const
    {
        return fillMode == FillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    }

private:
    // The flattened outlines, made once and shared by the clones (which hold
    // the same outlines until one of them adds more).
    struct Flat {
        std::mutex guard;
        double tolerance = 0;
        std::shared_ptr<const Contours> contours;
        std::shared_ptr<const Contours> band;
        // The path data for each use, without repeats (made once).
        bool distinct = false;
        std::vector<cairo_path_data_t> fillData;
        std::vector<cairo_path_data_t> strokeData;
    };
    void Flatten(Flat& flat, double tolerance) const;
    void MakeDistinct(Flat& flat) const;
    FillMode fillMode;
    std::vector<cairo_path_data_t> data;
    std::vector<ColourRun> colourRuns;
    std::shared_ptr<Flat> flat = std::make_shared<Flat>();
};

}  // namespace gfx::cairo
