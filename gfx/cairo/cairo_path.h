// A path of glyph outlines, kept as a copy of Cairo path data.
#pragma once

#include <cairo.h>

#include <vector>

#include "gfx/drawing_port.h"

namespace gfx::cairo {

class CairoPath final : public Path {
public:
    explicit CairoPath(FillMode fillMode) : fillMode(fillMode) {}
    Status AddString(const WCHAR* text, int length, const Font& font, const RectF& layout,
                     const StringFormat& format) override;
    std::unique_ptr<Path> Clone() const override;

    // Appends the outlines to the current path of `cr`.
    void AppendTo(cairo_t* cr) const;
    // The fill rule the path was made with.
    cairo_fill_rule_t FillRule() const
    {
        return fillMode == FillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    }

private:
    FillMode fillMode;
    std::vector<cairo_path_data_t> data;
};

}  // namespace gfx::cairo
