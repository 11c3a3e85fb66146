#include "gfx/cairo/cairo_path.h"

#include <pango/pangocairo.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <span>
#include <unordered_map>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/guard.h"
#include "gfx/cairo/handles.h"
#include "gfx/cairo/ink_room.h"
#include "gfx/cairo/layout_cache.h"
#include "gfx/cairo/text_layout.h"
#include "gfx/cairo/underline.h"

namespace gfx::cairo {
namespace {

using PathData = std::vector<cairo_path_data_t>;

// Where each subpath of the path data begins and ends: a subpath starts at a
// move (or at the start).
std::vector<std::pair<std::size_t, std::size_t>> Subpaths(std::span<const cairo_path_data_t> path)
{
    std::vector<std::pair<std::size_t, std::size_t>> subpaths;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size();
         i += static_cast<std::size_t>(std::max(1, path[i].header.length))) {
        if (path[i].header.type == CAIRO_PATH_MOVE_TO && i > start) {
            subpaths.emplace_back(start, i);
            start = i;
        }
    }
    if (start < path.size()) subpaths.emplace_back(start, path.size());
    return subpaths;
}

// Element by element: a header's type and length, a point's coordinates
// (the union's unused bytes are never read).
bool SameSubpath(std::span<const cairo_path_data_t> a, std::span<const cairo_path_data_t> b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const int length = std::max(1, a[i].header.length);
        if (a[i].header.type != b[i].header.type || a[i].header.length != b[i].header.length) return false;
        for (int p = 1; p < length && i + p < a.size(); ++p) {
            if (a[i + p].point.x != b[i + p].point.x || a[i + p].point.y != b[i + p].point.y) return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::size_t HashSubpath(std::span<const cairo_path_data_t> subpath)
{
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    for (std::size_t i = 0; i < subpath.size();) {
        const int length = std::max(1, subpath[i].header.length);
        mix(static_cast<std::uint64_t>(subpath[i].header.type) << 32 |
            static_cast<std::uint32_t>(subpath[i].header.length));
        for (int p = 1; p < length && i + p < subpath.size(); ++p) {
            mix(std::bit_cast<std::uint64_t>(subpath[i + p].point.x + 0.0));
            mix(std::bit_cast<std::uint64_t>(subpath[i + p].point.y + 0.0));
        }
        i += static_cast<std::size_t>(length);
    }
    return static_cast<std::size_t>(hash);
}

// The path data with each distinct subpath once, where its first copy was;
// with `keepParity`, only those that come an odd number of times.
PathData WithoutRepeats(std::span<const cairo_path_data_t> path, bool keepParity)
{
    const auto subpaths = Subpaths(path);
    std::vector<int> copies(subpaths.size(), 0);  // at a subpath's first copy: how many there are
    std::unordered_map<std::size_t, std::vector<std::size_t>> firstOf;  // hash: first copies
    bool repeated = false;
    for (std::size_t i = 0; i < subpaths.size(); ++i) {
        const auto subpath = path.subspan(subpaths[i].first, subpaths[i].second - subpaths[i].first);
        std::vector<std::size_t>& firsts = firstOf[HashSubpath(subpath)];
        bool found = false;
        for (const std::size_t first : firsts) {
            const auto other =
                path.subspan(subpaths[first].first, subpaths[first].second - subpaths[first].first);
            if (SameSubpath(subpath, other)) {
                ++copies[first];
                found = repeated = true;
                break;
            }
        }
        if (!found) {
            firsts.push_back(i);
            copies[i] = 1;
        }
    }
    if (!repeated) return PathData(path.begin(), path.end());
    PathData kept;
    for (std::size_t i = 0; i < subpaths.size(); ++i) {
        if (copies[i] == 0 || (keepParity && copies[i] % 2 == 0)) continue;
        kept.insert(kept.end(), path.begin() + static_cast<std::ptrdiff_t>(subpaths[i].first),
                    path.begin() + static_cast<std::ptrdiff_t>(subpaths[i].second));
    }
    return kept;
}

}  // namespace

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
            const HiddenColourGlyphs hidden(laidOut->layout.get(), at.x, at.y, runs);
            if (DrawsOneUnderline(*setup)) {
                GlyphsRunByRun(cr.get(), laidOut->layout.get(), at.x, at.y, true);
                AppendUnderlines(cr.get(), laidOut->layout.get(), *setup, at.x, at.y);
            } else {
                cairo_move_to(cr.get(), at.x, at.y);
                pango_cairo_layout_path(cr.get(), laidOut->layout.get());
            }
        }
        CairoPathPtr outlines(cairo_copy_path(cr.get()));
        if (outlines->status != CAIRO_STATUS_SUCCESS) {
            return outlines->status == CAIRO_STATUS_NO_MEMORY ? OutOfMemory : GenericError;
        }
        data.insert(data.end(), outlines->data, outlines->data + outlines->num_data);
        std::move(runs.begin(), runs.end(), std::back_inserter(colourRuns));
        flat = std::make_shared<Flat>();
        return Ok;
    });
}

std::unique_ptr<Path> CairoPath::Clone() const
{
    return GuardCreate<Path>([&] { return std::make_unique<CairoPath>(*this); });
}

void CairoPath::MakeDistinct(Flat& made) const
{
    if (made.distinct) return;
    made.fillData = WithoutRepeats(data, fillMode == FillMode::Alternate);
    // A winding fill counts each copy: only the stroke leaves them out.
    if (fillMode != FillMode::Alternate) made.fillData = data;
    made.strokeData = WithoutRepeats(data, false);
    made.distinct = true;
}

void CairoPath::Flatten(Flat& made, double tolerance) const
{
    if (made.contours && made.tolerance == tolerance) return;
    MakeDistinct(made);
    auto contours = std::make_shared<Contours>(gfx::cairo::Flatten(made.fillData, tolerance));
    auto band = std::make_shared<Contours>(gfx::cairo::Flatten(made.strokeData, tolerance));
    if (!colourRuns.empty()) {
        AppendSilhouettes(colourRuns, band->segments);
        Bound(*band);
    }
    made.contours = std::move(contours);
    made.band = std::move(band);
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

void CairoPath::AppendTo(cairo_t* cr, Use use) const
{
    const std::lock_guard<std::mutex> lock(flat->guard);
    MakeDistinct(*flat);
    const PathData& drawn = use == Use::Fill ? flat->fillData : flat->strokeData;
    if (drawn.empty()) {
        return;
    }
    const cairo_path_t view{CAIRO_STATUS_SUCCESS, const_cast<cairo_path_data_t*>(drawn.data()),
                            static_cast<int>(drawn.size())};
    cairo_append_path(cr, &view);
}

}  // namespace gfx::cairo
