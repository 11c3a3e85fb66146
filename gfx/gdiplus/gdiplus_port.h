// The Windows backend of the drawing port: GDI fonts and memory device
// contexts, and the GDI+ flat interface for everything drawn or measured.
// GDI+ must have been started in the process (GdiplusStartup) by its host.
#pragma once

#include "gfx/drawing_port.h"

namespace gfx::gdiplus {

class GdiplusPort final : public Port {
public:
    std::unique_ptr<GdiFont> CreateGdiFont(const LOGFONTW& description) override;
    std::unique_ptr<Font> CreateFontFromGdiFont(const GdiFont& font) override;
    std::unique_ptr<Font> CreateFontFromLogfont(const LOGFONTW& description) override;
    std::unique_ptr<StringFormat> CreateStringFormat() override;
    std::unique_ptr<Graphics> CreateMeasuringGraphics() override;
    std::unique_ptr<Image> CreateImage(int width, int height) override;
    std::unique_ptr<Path> CreatePath(FillMode fillMode) override;
};

}  // namespace gfx::gdiplus
