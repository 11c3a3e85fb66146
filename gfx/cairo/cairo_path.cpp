/*
 * Collects the outlines of laid-out strings as Cairo path data, and keeps colour glyphs apart as
 * runs. AddString appends to both; AppendTo replays the exact curves, while Flattened and
 * BandOutlines give line segments made on demand and kept in a Flat that clones share.
 */
#include "gfx/cairo/cairo_path.h"

#include <pango/pangocairo.h>

#include <iterator>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/guard.h"
#include "gfx/cairo/handles.h"
#include "gfx/cairo/ink_room.h"
#include "gfx/cairo/layout_cache.h"
#include "gfx/cairo/text_layout.h"

namespace gfx::cairo {

Status CairoPath::AddString(const WCHAR* text, int length, const Font& font, const RectF& layout,
                            const StringFormat& format)
{
    return GuardStatus([&] {
        const FontSetup* setup = SetupOf(&font);
        FormatValues values;
        if (setup == nullptr || !ValuesOf(&format, &values)) {
            return InvalidParameter;
        }
        std::shared_ptr<const VisibleLayout> laidOut;
        RectF at;
        if (const Status status = LayOutWithRoom(text, length, *setup, layout, values, &laidOut, &at);
            status != Ok) {
            return status;
        }
        // The outlines are made on a scratch surface, in its (identity) user
        // space. It must be unbounded: Cairo leaves out the outlines of glyphs
        // that fall outside a bounded surface.
        SurfacePtr scratch(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));
        CairoPtr cr(cairo_create(scratch.get()));
        std::vector<ColourRun> runs;
        {
            // Colour glyphs are moved into `runs` and blanked in the layout while its path is
            // taken. The block ends before anything else happens because the layout is shared and
            // must get its glyphs back.
            const HiddenColourGlyphs hidden(laidOut->layout.get(), at.x, at.y, runs);
            cairo_move_to(cr.get(), at.x, at.y);
            pango_cairo_layout_path(cr.get(), laidOut->layout.get());
        }
        CairoPathPtr outlines(cairo_copy_path(cr.get()));
        if (outlines->status != CAIRO_STATUS_SUCCESS) {
            return outlines->status == CAIRO_STATUS_NO_MEMORY ? OutOfMemory : GenericError;
        }
        // Members change only from here on, so a failed call before this point leaves the path as
        // it was.
        data.insert(data.end(), outlines->data, outlines->data + outlines->num_data);
        std::move(runs.begin(), runs.end(), std::back_inserter(colourRuns));
        // A new Flat rather than a reset one: clones may still hold the old one, which remains
        // right for their outlines.
        flat = std::make_shared<Flat>();
        return Ok;
    });
}

std::unique_ptr<Path> CairoPath::Clone() const
{
    return GuardCreate<Path>([&] { return std::make_unique<CairoPath>(*this); });
}

void CairoPath::Flatten(Flat& made, double tolerance) const
{
    // One tolerance is kept at a time; asking for another replaces both results. The caller must
    // hold the guard.
    if (made.contours && made.tolerance == tolerance) return;
    auto contours = std::make_shared<Contours>(gfx::cairo::Flatten(data, tolerance));
    made.contours = contours;
    if (colourRuns.empty()) {
        // Without colour glyphs fill and band share one object. Otherwise the band gets its own
        // copy, so that silhouettes never enter the fill.
        made.band = contours;
    } else {
        auto band = std::make_shared<Contours>(*contours);
        AppendSilhouettes(colourRuns, band->segments);
        Bound(*band);
        made.band = std::move(band);
    }
    made.tolerance = tolerance;
}

std::shared_ptr<const Contours> CairoPath::Flattened(double tolerance) const
{
    // Clones on different threads may share this Flat. The returned pointer keeps its contours
    // alive even if another call replaces them.
    const std::lock_guard<std::mutex> lock(flat->guard);
    Flatten(*flat, tolerance);
    return flat->contours;
}

std::shared_ptr<const Contours> CairoPath::BandOutlines(double tolerance) const
{
    const std::lock_guard<std::mutex> lock(flat->guard);
    Flatten(*flat, tolerance);
    return flat->band;
}

void CairoPath::AppendTo(cairo_t* cr) const
{
    if (data.empty()) {
        return;
    }
    // The view borrows the vector's storage; Cairo only reads it, which makes the const_cast
    // harmless.
    const cairo_path_t view{CAIRO_STATUS_SUCCESS, const_cast<cairo_path_data_t*>(data.data()),
                            static_cast<int>(data.size())};
    cairo_append_path(cr, &view);
}

}  // namespace gfx::cairo
