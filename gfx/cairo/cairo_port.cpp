// The Linux backend of the drawing port: Cairo for pixels, Pango for text.
#include <cairo.h>

#include "gfx/cairo/cairo_graphics.h"
#include "gfx/cairo/cairo_image.h"
#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/cairo_path.h"
#include "gfx/cairo/font_setup.h"
#include "gfx/cairo/guard.h"
#include "gfx/drawing_port.h"

namespace gfx {
namespace cairo {
namespace {

// Makes the backend's objects, each owned by the caller. Fonts are resolved when they are created,
// so a font that exists already holds its FontSetup, and a failed resolution shows as a null
// pointer here rather than as an error while drawing.
class CairoPort final : public Port {
public:
    std::unique_ptr<GdiFont> CreateGdiFont(const LOGFONTW& description) override
    {
        return GuardCreate<GdiFont>([&]() -> std::unique_ptr<GdiFont> {
            std::optional<FontSetup> setup = ResolveFont(description);
            if (!setup) {
                return nullptr;
            }
            return std::make_unique<CairoGdiFont>(description, std::move(*setup));
        });
    }

    std::unique_ptr<Font> CreateFontFromGdiFont(const GdiFont& font) override
    {
        // A font of this backend was resolved before, so its setup is copied instead of resolved
        // again. A foreign one can only be asked for its description, which then takes the usual
        // route through ResolveFont.
        if (const auto* own = dynamic_cast<const CairoGdiFont*>(&font)) {
            return GuardCreate<Font>([&] { return std::make_unique<CairoFont>(own->Setup().Copy()); });
        }
        LOGFONTW description{};
        if (!font.Describe(&description)) {
            return nullptr;
        }
        return CreateFontFromLogfont(description);
    }

    std::unique_ptr<Font> CreateFontFromLogfont(const LOGFONTW& description) override
    {
        return GuardCreate<Font>([&]() -> std::unique_ptr<Font> {
            std::optional<FontSetup> setup = ResolveFont(description);
            if (!setup) {
                return nullptr;
            }
            return std::make_unique<CairoFont>(std::move(*setup));
        });
    }

    std::unique_ptr<StringFormat> CreateStringFormat() override
    {
        return GuardCreate<StringFormat>([] { return std::make_unique<CairoStringFormat>(); });
    }

    std::unique_ptr<Graphics> CreateMeasuringGraphics() override
    {
        // Its drawing context is made when it is first drawn on.
        return GuardCreate<Graphics>([] { return std::make_unique<CairoGraphics>(nullptr, nullptr); });
    }

    std::unique_ptr<Image> CreateImage(int width, int height) override
    {
        // A null from Create, as for a width of 0, is passed on to the caller.
        return GuardCreate<Image>([&] { return CairoImage::Create(width, height); });
    }

    std::unique_ptr<Path> CreatePath(FillMode fillMode) override
    {
        return GuardCreate<Path>([fillMode] { return std::make_unique<CairoPath>(fillMode); });
    }
};

}  // namespace
}  // namespace cairo

Port& DefaultPort()
{
    // Made on the first call, which C++ keeps safe between threads, and shared by all callers, who
    // get a reference and don't own it.
    static cairo::CairoPort port;
    return port;
}

}  // namespace gfx
