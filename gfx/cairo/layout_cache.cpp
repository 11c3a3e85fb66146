#include "gfx/cairo/layout_cache.h"

#include <glib-object.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "gfx/cairo/text_layout.h"

namespace gfx::cairo {
namespace {

// Longer texts are laid out anew each time: they are large to keep.
constexpr std::size_t kMaxKeptUnits = 32 * 1024;

// One per thread: a layout belongs to its thread's context.
struct KeptLayout {
    std::string utf8;
    FontDescriptionPtr font;
    bool underline = false;
    bool strikeout = false;
    FormatValues format;
    float width = 0.0f;
    float height = 0.0f;
    std::shared_ptr<const VisibleLayout> layout;

    bool SameText(const std::string& text, const FontSetup& setup, const FormatValues& values) const
    {
        return layout && values.flags == format.flags && values.trimming == format.trimming &&
               setup.underline == underline && setup.strikeout == strikeout && text == utf8 &&
               pango_font_description_equal(setup.description.get(), font.get());
    }
    // Laid out with no limit in either direction (LayOutText's zero sizes).
    bool Unlimited() const { return width <= 0 && height <= 0; }
};

KeptLayout& ThreadKeptLayout()
{
    thread_local KeptLayout kept;
    return kept;
}

// The units of `text` up to `length` (-1: all) or its first NUL.
std::size_t Units(const WCHAR* text, int length)
{
    if (text == nullptr) {
        return 0;
    }
    const std::size_t limit =
        length < 0 ? std::char_traits<WCHAR>::length(text) : static_cast<std::size_t>(length);
    return static_cast<std::size_t>(std::find(text, text + limit, WCHAR{0}) - text);
}

}  // namespace

Status LayOutTextKept(const WCHAR* text, int length, const FontSetup& font, const RectF& rect,
                      const FormatValues& format, std::shared_ptr<const VisibleLayout>* layout)
{
    if (const Status status = CheckTextArguments(text, length, rect); status != Ok) {
        return status;
    }
    const std::size_t size = Units(text, length);
    if (size > kMaxKeptUnits) {
        // Too long to keep: laid out as far as it can show, each time.
        auto made = std::make_shared<VisibleLayout>();
        if (const Status status = LayOutVisible(text, size, nullptr, font, rect, format, made.get());
            status != Ok) {
            return status;
        }
        *layout = std::move(made);
        return Ok;
    }
    std::string utf8 = TextUtf8(text, static_cast<int>(size), format);
    KeptLayout& kept = ThreadKeptLayout();
    if (kept.SameText(utf8, font, format)) {
        const bool sameLimits =
            (rect.width > 0 ? rect.width : 0.0f) == (kept.width > 0 ? kept.width : 0.0f) &&
            (rect.height > 0 ? rect.height : 0.0f) == (kept.height > 0 ? kept.height : 0.0f);
        if (sameLimits ||
            (kept.Unlimited() && LaysOutAlike(kept.layout->layout.get(), kept.layout->shown, rect, format))) {
            *layout = kept.layout;
            return Ok;
        }
    }
    auto made = std::make_shared<VisibleLayout>();
    if (const Status status = LayOutVisible(text, size, &utf8, font, rect, format, made.get());
        status != Ok) {
        return status;
    }
    {
        // A layout kept from a measurement without limits serves more draws
        // than one in a box: keep it over a layout made for a box from it.
        if (!(kept.SameText(utf8, font, format) && kept.Unlimited())) {
            kept.layout.reset();
            kept.utf8 = std::move(utf8);
            kept.font.reset(pango_font_description_copy(font.description.get()));
            kept.underline = font.underline;
            kept.strikeout = font.strikeout;
            kept.format = format;
            kept.width = rect.width;
            kept.height = rect.height;
            kept.layout = made;
        }
    }
    *layout = std::move(made);
    return Ok;
}

}  // namespace gfx::cairo
