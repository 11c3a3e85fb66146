#include "gfx/cairo/font_setup.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/cairo/text_context.h"
#include "gfx/cairo/utf8_text.h"

namespace gfx::cairo {
namespace {

struct FaceMapping {
    const char* face;
    const char* family;
};

constexpr const char* kSerifCjk = "Noto Serif CJK SC";
constexpr const char* kSansCjk = "Noto Sans CJK SC";

constexpr std::array kFaceMappings{
    FaceMapping{"宋体", kSerifCjk},
    FaceMapping{"新宋体", kSerifCjk},
    FaceMapping{"SimSun", kSerifCjk},
    FaceMapping{"NSimSun", kSerifCjk},
    FaceMapping{"微软雅黑", kSansCjk},
    FaceMapping{"Microsoft YaHei", kSansCjk},
    FaceMapping{"Microsoft YaHei UI", kSansCjk},
    FaceMapping{"黑体", kSansCjk},
    FaceMapping{"SimHei", kSansCjk},
    FaceMapping{"Arial", "Liberation Sans"},
};

// GDI's size for a height of 0: 12 points on a 96 dpi screen.
constexpr double kDefaultEmPixels = 16.0;
// Larger sizes give nothing a texture could hold and strain the rasteriser.
constexpr double kMaxEmPixels = 16384.0;
constexpr double kMinEmPixels = 1.0 / PANGO_SCALE;

void SetEmPixels(PangoFontDescription* description, double pixels)
{
    pixels = std::clamp(pixels, kMinEmPixels, kMaxEmPixels);
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
}

PangoWeight WeightOf(LONG weight)
{
    if (weight <= 0) {
        return PANGO_WEIGHT_NORMAL;  // FW_DONTCARE
    }
    return static_cast<PangoWeight>(std::clamp<LONG>(weight, PANGO_WEIGHT_THIN, PANGO_WEIGHT_ULTRAHEAVY));
}

// What of a logical font decides the setup ResolveFont makes of it.
struct FontKey {
    std::array<WCHAR, LF_FACESIZE> face{};
    LONG height = 0;
    LONG weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    explicit FontKey(const LOGFONTW& description)
        : height(description.lfHeight),
          weight(description.lfWeight),
          italic(description.lfItalic != 0),
          underline(description.lfUnderline != 0),
          strikeout(description.lfStrikeOut != 0)
    {
        for (std::size_t i = 0; i < face.size() && description.lfFaceName[i] != 0; ++i) {
            face[i] = description.lfFaceName[i];
        }
    }
    bool operator==(const FontKey&) const = default;
};

// The fonts this thread resolved last. Loading a font and its metrics through
// the thread's context costs tens of microseconds each render when the caches
// have gone cold, and a source renders with the same font line after line.
// A few entries: one per font of the sources a thread renders.
class ResolvedFonts {
public:
    const FontSetup* Find(const FontKey& key) const
    {
        for (const Entry& entry : entries) {
            if (entry.key == key) {
                return &entry.setup;
            }
        }
        return nullptr;
    }
    void Keep(const FontKey& key, const FontSetup& setup)
    {
        if (entries.size() < kCapacity) {
            entries.push_back(Entry{key, setup.Copy()});
            return;
        }
        entries[next] = Entry{key, setup.Copy()};
        next = (next + 1) % kCapacity;
    }

private:
    static constexpr std::size_t kCapacity = 8;
    struct Entry {
        FontKey key;
        FontSetup setup;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
};

ResolvedFonts& ThreadResolvedFonts()
{
    thread_local ResolvedFonts fonts;
    return fonts;
}

}  // namespace

FontSetup FontSetup::Copy() const
{
    return FontSetup{FontDescriptionPtr(pango_font_description_copy(description.get())), underline,
                     strikeout};
}

double FontSetup::EmPixels() const
{
    return static_cast<double>(pango_font_description_get_size(description.get())) / PANGO_SCALE;
}

std::string MapFaceName(std::string_view face)
{
    for (const FaceMapping& mapping : kFaceMappings) {
        const std::string_view known(mapping.face);
        if (known.size() == face.size() &&
            g_ascii_strncasecmp(known.data(), face.data(), static_cast<gsize>(face.size())) == 0) {
            return mapping.family;
        }
    }
    return std::string(face);
}

namespace {

std::optional<FontSetup> LoadFont(const LOGFONTW& description)
{
    FontSetup setup{FontDescriptionPtr(pango_font_description_new()), description.lfUnderline != 0,
                    description.lfStrikeOut != 0};
    PangoFontDescription* pango = setup.description.get();
    const std::string family = MapFaceName(FaceNameToUtf8(description.lfFaceName));
    // An empty face leaves the family to fontconfig's default, as GDI picks one.
    if (!family.empty()) {
        pango_font_description_set_family(pango, family.c_str());
    }
    pango_font_description_set_weight(pango, WeightOf(description.lfWeight));
    pango_font_description_set_style(pango, description.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    const std::int64_t height = description.lfHeight;
    const double requested =
        height == 0 ? kDefaultEmPixels : static_cast<double>(height < 0 ? -height : height);
    SetEmPixels(pango, requested);

    PangoContext* context = ThreadTextContext();
    GObjectPtr<PangoFont> font(pango_context_load_font(context, pango));
    if (!font) {
        return std::nullopt;
    }
    if (height > 0) {
        // A cell height: scale the em so that ascent + descent fill the cell.
        FontMetricsPtr metrics(pango_font_get_metrics(font.get(), TextLanguage()));
        const int cell =
            pango_font_metrics_get_ascent(metrics.get()) + pango_font_metrics_get_descent(metrics.get());
        if (cell > 0) {
            SetEmPixels(pango, setup.EmPixels() * requested * PANGO_SCALE / cell);
        }
    }
    return setup;
}

}  // namespace

std::optional<FontSetup> ResolveFont(const LOGFONTW& description)
{
    const FontKey key(description);
    ResolvedFonts& fonts = ThreadResolvedFonts();
    if (const FontSetup* kept = fonts.Find(key)) {
        return kept->Copy();
    }
    std::optional<FontSetup> setup = LoadFont(description);
    // A face that could not be loaded is tried again next time.
    if (setup) {
        fonts.Keep(key, *setup);
    }
    return setup;
}

}  // namespace gfx::cairo
