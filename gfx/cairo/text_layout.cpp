#include "gfx/cairo/text_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "gfx/cairo/text_context.h"
#include "gfx/cairo/utf8_text.h"

namespace gfx::cairo {
namespace {

struct LayoutIterFree {
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};
using LayoutIterPtr = std::unique_ptr<PangoLayoutIter, LayoutIterFree>;

// A NaN size would fail each `> 0` test below and pass for no limit, and a NaN position would
// spread into the measured box.
bool Finite(const RectF& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

// May run before the text is set: new attributes cover the whole text, whatever it becomes. The
// list takes over each attribute inserted.
void SetDecorations(PangoLayout* layout, const FontSetup& font)
{
    if (!font.underline && !font.strikeout) {
        return;
    }
    AttrListPtr attributes(pango_attr_list_new());
    if (font.underline) {
        pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    if (font.strikeout) {
        pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
    }
    pango_layout_set_attributes(layout, attributes.get());
}

// Keeps the lines that fit `maxHeight` (Pango units, < 0: all), and with
// `firstLinesOnly` only the first line of each paragraph. `keepFirst` keeps
// the first line even when it does not fit.
void KeepLines(PangoLayout* layout, const std::string& text, int maxHeight, bool firstLinesOnly,
               bool keepFirst)
{
    // Built from the lines' byte ranges, which are offsets into `text`, so `text` must be exactly
    // what the layout holds.
    std::string kept;
    bool dropped = false;
    bool first = true;
    LayoutIterPtr iter(pango_layout_get_iter(layout));
    do {
        const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
        int top = 0;
        int bottom = 0;
        pango_layout_iter_get_line_yrange(iter.get(), &top, &bottom);
        // Lines come from top to bottom, so the first one that ends too low ends the loop and
        // everything after it goes too.
        if (maxHeight >= 0 && bottom > maxHeight && !(first && keepFirst)) {
            dropped = true;
            break;
        }
        if (firstLinesOnly && !line->is_paragraph_start) {
            dropped = true;
        } else {
            // A line's range leaves out its paragraph break, so the break is put back here. Lines
            // that Pango wrapped get none: they are joined again and wrap anew at the same width.
            if (!first && line->is_paragraph_start) {
                kept.push_back('\n');
            }
            kept.append(text, static_cast<std::size_t>(line->start_index),
                        static_cast<std::size_t>(line->length));
        }
        first = false;
    } while (pango_layout_iter_next_line(iter.get()));
    // Setting the text makes Pango lay out again, so it is done only when a line was lost.
    if (dropped) {
        pango_layout_set_text(layout, kept.data(), static_cast<int>(kept.size()));
    }
}

}  // namespace

// Rounds up, then adds 1024 / 64 = 16 units: 10.5 pixels give 10752 + 16 = 10768. The cap keeps
// the cast within int for huge sizes. Callers here pass only sizes above zero, since zero means no
// limit to them.
int LimitUnits(float pixels)
{
    const double units = std::ceil(static_cast<double>(pixels) * PANGO_SCALE) + PANGO_SCALE / 64;
    return static_cast<int>(std::min(units, static_cast<double>(INT_MAX / 2)));
}

bool IsEllipsis(int trimming)
{
    return trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord ||
           trimming == StringTrimmingEllipsisPath;
}

Status CheckTextArguments(const WCHAR* text, int length, const RectF& rect)
{
    // Null text with length -1 is refused as well: there would be no terminator to look for.
    if (length < -1 || (text == nullptr && length != 0) || !Finite(rect)) {
        return InvalidParameter;
    }
    return Ok;
}

Status LayOutText(const WCHAR* text, int length, const FontSetup& font, const RectF& rect,
                  const FormatValues& format, GObjectPtr<PangoLayout>* out)
{
    if (const Status status = CheckTextArguments(text, length, rect); status != Ok) {
        return status;
    }
    return LayOutUtf8(TextUtf8(text, length, format), font, rect, format, out);
}

std::string TextUtf8(const WCHAR* text, int length, const FormatValues& format)
{
    return TextToUtf8(text, length, (format.flags & StringFormatFlagsMeasureTrailingSpaces) != 0);
}

GObjectPtr<PangoLayout> NewLayout(PangoContext* context, const FontSetup& font, const RectF& rect,
                                  const FormatValues& format, LineRules* rules)
{
    GObjectPtr<PangoLayout> layout(pango_layout_new(context));
    if (!layout) {
        return layout;
    }
    pango_layout_set_font_description(layout.get(), font.description.get());
    SetDecorations(layout.get(), font);

    const bool noWrap = (format.flags & StringFormatFlagsNoWrap) != 0;
    const bool ellipsis = IsEllipsis(format.trimming);
    LineRules made;
    if (rect.width > 0) {
        const int width = LimitUnits(rect.width);
        if (ellipsis) {
            pango_layout_set_width(layout.get(), width);
            pango_layout_set_ellipsize(layout.get(), format.trimming == StringTrimmingEllipsisPath
                                                         ? PANGO_ELLIPSIZE_MIDDLE
                                                         : PANGO_ELLIPSIZE_END);
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
            // Without wrapping, each paragraph is one line, cut with its
            // ellipsis (Pango's height left at one line a paragraph); the
            // lines below the rectangle go by the line rules.
            if (noWrap) {
            } else if (rect.height > 0) {
                pango_layout_set_height(layout.get(), LimitUnits(rect.height));
            } else {
                pango_layout_set_height(layout.get(), INT_MAX);
            }
        } else if (!noWrap) {
            pango_layout_set_width(layout.get(), width);
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        } else if (format.trimming != StringTrimmingNone) {
            // One line per paragraph, cut at the last character or word that fits.
            pango_layout_set_width(layout.get(), width);
            pango_layout_set_wrap(
                layout.get(), format.trimming == StringTrimmingWord ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR);
            made.firstLinesOnly = true;
        }
    }
    const bool lineLimit = (format.flags & StringFormatFlagsLineLimit) != 0;
    made.wholeLines = rect.height > 0 && (!ellipsis || (noWrap && rect.width > 0)) &&
                      (lineLimit || format.trimming != StringTrimmingNone);
    made.maxHeight = made.wholeLines ? LimitUnits(rect.height) : -1;
    made.keepFirst = !lineLimit;
    if (rules != nullptr) {
        *rules = made;
    }
    return layout;
}

// The layout hangs on the calling thread's context, so it must stay on that thread. `*out` is
// written only on success.
Status LayOutUtf8(const std::string& utf8, const FontSetup& font, const RectF& rect,
                  const FormatValues& format, GObjectPtr<PangoLayout>* out)
{
    LineRules rules;
    GObjectPtr<PangoLayout> layout = NewLayout(ThreadTextContext(), font, rect, format, &rules);
    if (!layout) {
        return OutOfMemory;
    }
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    if (rules.firstLinesOnly || rules.wholeLines) {
        KeepLines(layout.get(), utf8, rules.maxHeight, rules.firstLinesOnly, rules.keepFirst);
    }
    *out = std::move(layout);
    return Ok;
}

bool LaysOutAlike(PangoLayout* unlimited, const std::string& utf8, const RectF& rect,
                  const FormatValues& format)
{
    if (rect.width <= 0 && rect.height <= 0) {
        return true;  // The same settings.
    }
    if (IsEllipsis(format.trimming)) {
        return false;  // Pango's height limit for ellipsizing chooses the last line by its own rule.
    }
    const bool noWrap = (format.flags & StringFormatFlagsNoWrap) != 0;
    const bool lineLimit = (format.flags & StringFormatFlagsLineLimit) != 0;
    // The same cases in which NewLayout sets a width, ellipsis having been ruled out above.
    const bool setsWidth = rect.width > 0 && (!noWrap || format.trimming != StringTrimmingNone);
    const bool keepsWholeLines = rect.height > 0 && (lineLimit || format.trimming != StringTrimmingNone);
    if (keepsWholeLines) {
        // Every line's bottom within the height: none is dropped.
        const int maxHeight = LimitUnits(rect.height);
        LayoutIterPtr iter(pango_layout_get_iter(unlimited));
        do {
            int top = 0;
            int bottom = 0;
            pango_layout_iter_get_line_yrange(iter.get(), &top, &bottom);
            // Height 30 gives a limit of 30736 units: lines ending at 15360 and 30720 pass, a
            // third at 46080 does not. A first line that is too tall also answers false, although
            // KeepLines may keep it.
            if (bottom > maxHeight) {
                return false;
            }
        } while (pango_layout_iter_next_line(iter.get()));
    }
    // A height alone can only drop lines, and none would be dropped, so the layouts agree.
    if (!setsWidth) {
        return true;
    }
    // With a width, Pango accepts a run whole when the run, plus what a break
    // after it would add, fits the width that is left. Nothing wraps when no
    // break adds a hyphen (a break after a space only gives width back), no
    // run is narrower than nothing, no tab moves a run, and every line fits.
    // Lines must be left to right: right-to-left ones are aligned to the
    // layout's width, which a width limit changes.
    if (utf8.find('\t') != std::string::npos) {
        return false;
    }
    int attributeCount = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(unlimited, &attributeCount);
    for (int i = 0; i < attributeCount; ++i) {
        if (attributes[i].break_inserts_hyphen) {
            return false;
        }
    }
    const int limit = LimitUnits(rect.width);
    for (const GSList* lines = pango_layout_get_lines_readonly(unlimited); lines != nullptr;
         lines = lines->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(lines->data);
        if (line->resolved_dir != PANGO_DIRECTION_LTR) {
            return false;
        }
        // Wider than int, so that adding up many runs can't overflow.
        long long width = 0;
        for (const GSList* runs = line->runs; runs != nullptr; runs = runs->next) {
            const auto* run = static_cast<const PangoGlyphItem*>(runs->data);
            const int runWidth = pango_glyph_string_get_width(run->glyphs);
            // A negative run could hide an overflow: with a limit of 1000, runs of 900, 300 and
            // -250 add up to 950, yet the second would already have wrapped.
            if (runWidth < 0) {
                return false;
            }
            width += runWidth;
        }
        if (width > limit) {
            return false;
        }
    }
    return true;
}

RectF MeasuredBox(PangoLayout* layout, const RectF& rect)
{
    // Pango gives empty text the height of one line, so the zero size has to be made here.
    if (pango_layout_get_character_count(layout) == 0) {
        return RectF{rect.x, rect.y, 0.0f, 0.0f};
    }
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    constexpr float kScale = PANGO_SCALE;
    RectF box{rect.x + logical.x / kScale, rect.y + logical.y / kScale, logical.width / kScale,
              logical.height / kScale};
    // A line may exceed the rectangle by the allowance in LimitUnits, or by more where nothing
    // wraps. In a width of 10.5, a line of 10760 units measures about 10.508 and is reported as
    // 10.5.
    if (rect.width > 0) {
        box.width = std::min(box.width, rect.width);
    }
    if (rect.height > 0) {
        box.height = std::min(box.height, rect.height);
    }
    return box;
}

bool ClipsToRect(const FormatValues& format, const RectF& rect)
{
    const int overhanging = StringFormatFlagsNoClip | StringFormatFlagsNoFitBlackBox;
    return (format.flags & overhanging) == 0 && rect.width > 0 && rect.height > 0;
}

}  // namespace gfx::cairo
