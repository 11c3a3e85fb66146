/*
 * Holds font and format descriptions, and recovers them from the port's abstract references by a
 * checked cast, so that foreign objects are told apart from the backend's own.
 */
#include "gfx/cairo/cairo_objects.h"

namespace gfx::cairo {

bool CairoGdiFont::Describe(LOGFONTW* out) const
{
    if (out == nullptr) {
        return false;
    }
    *out = description;
    return true;
}

Status CairoStringFormat::SetFlags(int flags)
{
    values.flags = flags;
    return Ok;
}

Status CairoStringFormat::SetTrimming(int trimming)
{
    // Relies on the trimming constants being consecutive; the flags above are stored unchecked.
    if (trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) {
        return InvalidParameter;
    }
    values.trimming = trimming;
    return Ok;
}

const FontSetup* SetupOf(const Font* font)
{
    const auto* own = dynamic_cast<const CairoFont*>(font);
    return own ? &own->Setup() : nullptr;
}

bool ValuesOf(const StringFormat* format, FormatValues* values)
{
    if (format == nullptr) {
        *values = FormatValues{};
        return true;
    }
    const auto* own = dynamic_cast<const CairoStringFormat*>(format);
    // A foreign format leaves *values untouched, while a null one succeeds with the defaults.
    if (own == nullptr) {
        return false;
    }
    *values = own->Values();
    return true;
}

}  // namespace gfx::cairo
