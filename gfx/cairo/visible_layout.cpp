#include "gfx/cairo/visible_layout.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "gfx/cairo/text_context.h"
#include "gfx/cairo/text_layout.h"
#include "gfx/cairo/utf8_text.h"

namespace gfx::cairo {
namespace {

// The largest texture's side.
constexpr double kLargestSide = 8192.0;
// Characters (UTF-16 units) laid out at most for one text: a texture full of the smallest
// legible text holds fewer. Beyond, the text is left out.
constexpr long long kCharacterBudget = 1 << 18;
// A text this small, with this few lines, is laid out whole first: most
// texts are, and then only once.
constexpr std::size_t kSmallUnits = 8 * 1024;
constexpr int kSmallLines = 256;

struct LayoutIterFree {
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};
using LayoutIterPtr = std::unique_ptr<PangoLayoutIter, LayoutIterFree>;

// How far from the text's top left something laid out can still show, in
// Pango units: the largest texture, and two em for ink that reaches beyond
// its glyph's box or above its line.
long long HorizonUnits(const FontSetup& font)
{
    const double margin = 2.0 * font.EmPixels() + 16.0;
    return static_cast<long long>((kLargestSide + margin) * PANGO_SCALE);
}

// How many units of a long paragraph are laid out first (then four times as
// many each time, until it reaches the horizon): at most 64, fewer in large
// fonts, so that what is laid out stays well inside Pango's coordinates.
long long FirstUnits(const FontSetup& font, long long horizon)
{
    const double ems = static_cast<double>(horizon) / PANGO_SCALE / std::max(font.EmPixels(), 1.0);
    return std::clamp(static_cast<long long>(2.0 * ems), 4LL, 64LL);
}

// The paragraphs of a UTF-16 text as Pango finds them in its UTF-8 form:
// delimited by a line feed, a carriage return, both, or U+2029.
struct Paragraph {
    std::size_t start = 0;      // units
    std::size_t length = 0;     // units, without the delimiter
    std::size_t delimiter = 0;  // units of the delimiter after it
    bool last = false;
};

Paragraph ParagraphAt(const WCHAR* text, std::size_t size, std::size_t start)
{
    Paragraph paragraph;
    paragraph.start = start;
    std::size_t at = start;
    while (at < size && text[at] != u'\n' && text[at] != u'\r' && text[at] != 0x2029) {
        ++at;
    }
    paragraph.length = at - start;
    paragraph.last = at == size;
    if (!paragraph.last) {
        paragraph.delimiter = text[at] == u'\r' && at + 1 < size && text[at + 1] == u'\n' ? 2 : 1;
    }
    return paragraph;
}

std::string Utf8Of(const WCHAR* text, std::size_t units, const FormatValues& format)
{
    return TextUtf8(text, static_cast<int>(std::min<std::size_t>(units, INT_MAX)), format);
}

// A laid-out text's extent in Pango units, counted without overflow (Pango's
// own extents wrap around beyond about two million pixels): the widest
// line's width and the lines' heights, each line's and all together.
struct Extent {
    long long width = 0;
    long long height = 0;
    long long firstLineHeight = 0;
};

Extent ExtentOf(PangoLayout* layout)
{
    Extent extent;
    bool first = true;
    for (const GSList* lines = pango_layout_get_lines_readonly(layout); lines != nullptr;
         lines = lines->next) {
        auto* line = static_cast<PangoLayoutLine*>(lines->data);
        PangoRectangle logical{};
        pango_layout_line_get_extents(line, nullptr, &logical);
        long long width = 0;
        for (const GSList* runs = line->runs; runs != nullptr; runs = runs->next) {
            const auto* run = static_cast<const PangoGlyphItem*>(runs->data);
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                width += run->glyphs->glyphs[i].geometry.width;
            }
        }
        extent.width = std::max(extent.width, width);
        extent.height += logical.height;
        if (first) {
            extent.firstLineHeight = logical.height;
            first = false;
        }
    }
    return extent;
}

// Whether the text has at most `limit` line breaks (including U+2028 and
// U+2029, E2 80 A8 and E2 80 A9).
bool FewLines(const std::string& utf8, int limit)
{
    int lines = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char byte = utf8[i];
        if ((byte == '\n' || byte == '\r' ||
             (byte == '\xE2' && i + 2 < utf8.size() && utf8[i + 1] == '\x80' &&
              (utf8[i + 2] == '\xA8' || utf8[i + 2] == '\xA9'))) &&
            ++lines > limit) {
            return false;
        }
    }
    return true;
}

bool WithinHorizon(PangoLayout* layout, long long horizon)
{
    const Extent extent = ExtentOf(layout);
    return extent.width < horizon && extent.height < horizon;
}

// The bytes of the laid-out `utf8` up to what reaches the horizon: up to the
// line whose bottom reaches it, or in a single line wider than it, up to the
// character after the one at the horizon.
std::size_t ReachingBytes(PangoLayout* layout, const std::string& utf8, long long horizon, long long top)
{
    long long bottom = top;
    for (const GSList* lines = pango_layout_get_lines_readonly(layout); lines != nullptr;
         lines = lines->next) {
        auto* line = static_cast<PangoLayoutLine*>(lines->data);
        PangoRectangle logical{};
        pango_layout_line_get_extents(line, nullptr, &logical);
        bottom += logical.height;
        if (bottom >= horizon) {
            return std::min(utf8.size(), static_cast<std::size_t>(line->start_index + line->length));
        }
    }
    if (pango_layout_get_line_count(layout) != 1) {
        return utf8.size();
    }
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    int index = 0;
    int trailing = 0;
    pango_layout_line_x_to_index(line, static_cast<int>(std::min<long long>(horizon, INT_MAX)), &index,
                                 &trailing);
    auto bytes = static_cast<std::size_t>(std::max(index, 0));
    for (int i = 0; i <= trailing && bytes < utf8.size(); ++i) {
        bytes = static_cast<std::size_t>(g_utf8_next_char(utf8.data() + bytes) - utf8.data());
    }
    return std::min(bytes, utf8.size());
}

const char* DelimiterUtf8(const WCHAR* text, const Paragraph& paragraph)
{
    if (paragraph.delimiter == 2) {
        return "\r\n";
    }
    switch (text[paragraph.start + paragraph.length]) {
        case u'\n':
            return "\n";
        case u'\r':
            return "\r";
        default:
            return "\xE2\x80\xA9";  // U+2029
    }
}

bool WiderThanHorizon(const RectF& rect, long long horizon)
{
    return rect.width > 0 && static_cast<double>(rect.width) * PANGO_SCALE >= static_cast<double>(horizon);
}

}  // namespace

std::string ShownText(const WCHAR* text, std::size_t size, const FontSetup& font, const RectF& rect,
                      const FormatValues& format, bool* cut)
{
    const long long horizon = HorizonUnits(font);
    // A rectangle wider than the horizon is the box of a text that was cut
    // (or one its lines can't fill within a texture): its paragraphs are cut
    // as without a width, and then do not wrap in it.
    const RectF limits = WiderThanHorizon(rect, horizon) ? RectF{rect.x, rect.y, 0.0f, rect.height} : rect;
    std::string shown;
    const char* delimiter = "";  // the one before the next paragraph
    long long top = 0;
    long long budget = kCharacterBudget;
    *cut = false;
    for (std::size_t start = 0;;) {
        const Paragraph paragraph = ParagraphAt(text, size, start);
        if (top >= horizon || budget <= 0) {
            *cut = true;
            break;
        }
        LineRules rules;
        GObjectPtr<PangoLayout> layout = NewLayout(ThreadTextContext(), font, limits, format, &rules);
        if (!layout) {
            throw std::bad_alloc();
        }
        // A long paragraph: a part of it, four times longer each time, until
        // it reaches the horizon.
        long long units = FirstUnits(font, horizon);
        std::size_t used = 0;
        std::string piece;
        for (;;) {
            used = std::min<std::size_t>(paragraph.length, static_cast<std::size_t>(std::min(units, budget)));
            piece = Utf8Of(text + paragraph.start, used, format);
            pango_layout_set_text(layout.get(), piece.data(), static_cast<int>(piece.size()));
            if (used == paragraph.length) {
                break;
            }
            const Extent extent = ExtentOf(layout.get());
            const bool firstLineDone = rules.firstLinesOnly && pango_layout_get_line_count(layout.get()) > 1;
            const bool wide = extent.width >= horizon;
            const bool tall = top + extent.height >= horizon;
            if (firstLineDone || wide || tall || static_cast<long long>(used) >= budget) {
                *cut = true;
                if (!firstLineDone && (wide || tall)) {
                    // Only up to the character or line that reaches the horizon.
                    piece.resize(ReachingBytes(layout.get(), piece, horizon, top));
                    pango_layout_set_text(layout.get(), piece.data(), static_cast<int>(piece.size()));
                }
                break;
            }
            units *= 4;
        }
        budget -= static_cast<long long>(used);
        shown += delimiter;
        shown += piece;

        // Where the next paragraph starts: only the first line stays of
        // each paragraph cut to its first line.
        const Extent extent = ExtentOf(layout.get());
        top += rules.firstLinesOnly ? extent.firstLineHeight : extent.height;
        if (paragraph.last) {
            break;
        }
        delimiter = DelimiterUtf8(text, paragraph);
        start = paragraph.start + paragraph.length + paragraph.delimiter;
    }
    return shown;
}

Status LayOutVisible(const WCHAR* text, std::size_t size, const std::string* whole, const FontSetup& font,
                     const RectF& rect, const FormatValues& format, VisibleLayout* out)
{
    const long long horizon = HorizonUnits(font);
    out->cut = false;
    if (IsEllipsis(format.trimming) && rect.width > 0) {
        // Pango chooses the ellipsized line across paragraphs: the text is
        // laid out at once, as much of it as the budget allows.
        const auto units = std::min<std::size_t>(size, static_cast<std::size_t>(kCharacterBudget));
        out->cut = units < size;
        out->shown = whole != nullptr && !out->cut ? *whole : Utf8Of(text, units, format);
        return LayOutUtf8(out->shown, font, rect, format, &out->layout);
    }
    // A rectangle wider than the horizon is the box of a text that was cut:
    // it must be cut the same way, not wrapped.
    if (!WiderThanHorizon(rect, horizon) && size <= kSmallUnits) {
        std::string utf8 = whole != nullptr ? *whole : Utf8Of(text, size, format);
        if (FewLines(utf8, kSmallLines)) {
            if (const Status status = LayOutUtf8(utf8, font, rect, format, &out->layout); status != Ok) {
                return status;
            }
            if (WithinHorizon(out->layout.get(), horizon)) {
                out->shown = std::move(utf8);
                return Ok;
            }
        }
    }
    out->shown = ShownText(text, size, font, rect, format, &out->cut);
    return LayOutUtf8(out->shown, font, rect, format, &out->layout);
}

}  // namespace gfx::cairo
