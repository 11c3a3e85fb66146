// An image on a Cairo ARGB32 surface, handed out in straight alpha.
#pragma once

#include <memory>

#include "gfx/cairo/cairo_graphics.h"
#include "gfx/cairo/handles.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

class CairoImage final : public Image {
public:
    // Null for a size outside 1..32767 or when the surface can't be had.
    static std::unique_ptr<CairoImage> Create(int width, int height);

    int Width() const override { return width; }
    int Height() const override { return height; }
    Graphics& Canvas() override { return *canvas; }
    const std::uint8_t* Pixels() override;

private:
    CairoImage(SurfacePtr surface, int width, int height);

    SurfacePtr surface;
    int width;
    int height;
    ImageState state;
    std::unique_ptr<CairoGraphics> canvas;
};

}  // namespace gfx::cairo
