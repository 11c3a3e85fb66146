// The Linux backend of the drawing port: Cairo for pixels, Pango for text.
#include <cairo.h>

#include <algorithm>
#include <iterator>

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

    // A line of Latin, Chinese and colour emoji drawn once, plainly and as a
    // path, into a small image: the thread's font map, the fallback fonts
    // and the emoji font are loaded, their first glyphs made.
    void PrepareThread() override
    {
        LOGFONTW description{};
        description.lfHeight = 40;
        description.lfQuality = ANTIALIASED_QUALITY;
        const WCHAR face[] = {0x5B8B, 0x4F53, 0};  // the default face, 宋体
        std::copy(std::begin(face), std::end(face), description.lfFaceName);
        const std::unique_ptr<GdiFont> gdiFont = CreateGdiFont(description);
        if (gdiFont == nullptr) return;
        const std::unique_ptr<Font> font = CreateFontFromGdiFont(*gdiFont);
        const std::unique_ptr<StringFormat> format = CreateStringFormat();
        const std::unique_ptr<Image> image = CreateImage(64, 64);
        const std::unique_ptr<Path> path = CreatePath(FillMode::Alternate);
        if (font == nullptr || format == nullptr || image == nullptr || path == nullptr) return;
        // "Aa 晴天 ♪" and two colour emoji.
        const WCHAR line[] = {u'A', u'a',   u' ',   0x6674, 0x5929, u' ', 0x266A,
                              u' ', 0xD83D, 0xDE00, 0xD83C, 0xDFB5, 0};
        const RectF box{0.0f, 0.0f, 64.0f, 64.0f};
        image->Canvas().SetTextRenderingHint(TextRenderingHint::AntiAlias);
        image->Canvas().DrawString(line, -1, font.get(), box, format.get(), SolidBrush{0xFFFFFFFFu});
        path->AddString(line, -1, *font, box, *format);
        image->Canvas().FillPath(SolidBrush{0xFFFFFFFFu}, *path);
        (void)image->Pixels();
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
