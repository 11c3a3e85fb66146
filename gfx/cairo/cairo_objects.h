// The backend's fonts and string format: descriptions only, free of any
// thread's font map, so they may be used on any thread.
#pragma once

#include "gfx/cairo/font_setup.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

class CairoGdiFont final : public GdiFont {
public:
    CairoGdiFont(const LOGFONTW& description, FontSetup setup)
        : description(description), setup(std::move(setup))
    {
    }
    bool Describe(LOGFONTW* out) const override;
    const FontSetup& Setup() const { return setup; }

private:
    LOGFONTW description;
    FontSetup setup;
};

class CairoFont final : public Font {
public:
    explicit CairoFont(FontSetup setup) : setup(std::move(setup)) {}
    const FontSetup& Setup() const { return setup; }

private:
    FontSetup setup;
};

// What a string format asks of the layout.
struct FormatValues {
    int flags = 0;
    int trimming = StringTrimmingCharacter;
};

class CairoStringFormat final : public StringFormat {
public:
    // The generic typographic format: line limit, no clipping, overhangs
    // allowed, no trimming.
    CairoStringFormat()
        : values{StringFormatFlagsLineLimit | StringFormatFlagsNoClip | StringFormatFlagsNoFitBlackBox,
                 StringTrimmingNone}
    {
    }
    Status SetFlags(int flags) override;
    Status SetTrimming(int trimming) override;
    const FormatValues& Values() const { return values; }

private:
    FormatValues values;
};

// The backend's own objects behind the port's references, or null for
// objects of another port.
const FontSetup* SetupOf(const Font* font);
// A null format lays text out by GDI+'s default format.
bool ValuesOf(const StringFormat* format, FormatValues* values);

}  // namespace gfx::cairo
