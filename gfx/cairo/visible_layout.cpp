#include "gfx/cairo/visible_layout.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "gfx/cairo/text_context.h"
#include "gfx/cairo/text_layout.h"

namespace gfx::cairo {
namespace {

// The largest texture's side.
constexpr double kLargestSide = 8192.0;
// Characters laid out at most for one text: a texture full of the smallest
// legible text holds fewer. Beyond, the text is left out.
constexpr long long kCharacterBudget = 1 << 18;
// A long paragraph is laid out first with this many characters, then with
// four times as many each time, until it reaches the horizon.
constexpr long long kFirstCharacters = 1024;
// A text this small, with this few lines, is laid out whole first: most
// texts are, and then only once.
constexpr std::size_t kSmallBytes = 16 * 1024;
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

// The byte length of the first `characters` characters of `text` (at most
// `length` bytes), and how many there were.
std::size_t PrefixBytes(const char* text, std::size_t length, long long characters, long long* counted)
{
    std::size_t at = 0;
    long long count = 0;
    while (at < length && count < characters) {
        at = static_cast<std::size_t>(g_utf8_next_char(text + at) - text);
        ++count;
    }
    *counted = count;
    return std::min(at, length);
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

PangoRectangle LogicalOf(PangoLayout* layout)
{
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical;
}

bool WithinHorizon(PangoLayout* layout, long long horizon)
{
    const PangoRectangle logical = LogicalOf(layout);
    return logical.x + static_cast<long long>(logical.width) < horizon &&
           logical.y + static_cast<long long>(logical.height) < horizon;
}

// The bytes of the laid-out `text` up to what reaches the horizon: up to the
// line whose bottom reaches it, or in a single line wider than it, up to the
// character after the one at the horizon.
std::size_t ReachingBytes(PangoLayout* layout, const char* text, std::size_t length, long long horizon,
                          long long top)
{
    LayoutIterPtr iter(pango_layout_get_iter(layout));
    do {
        int lineTop = 0;
        int lineBottom = 0;
        pango_layout_iter_get_line_yrange(iter.get(), &lineTop, &lineBottom);
        if (top + lineBottom >= horizon) {
            const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
            return static_cast<std::size_t>(line->start_index + line->length);
        }
    } while (pango_layout_iter_next_line(iter.get()));
    if (pango_layout_get_line_count(layout) != 1) {
        return length;
    }
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    PangoRectangle logical{};
    pango_layout_line_get_extents(line, nullptr, &logical);
    int index = 0;
    int trailing = 0;
    pango_layout_line_x_to_index(line, static_cast<int>(std::min<long long>(horizon - logical.x, INT_MAX)),
                                 &index, &trailing);
    std::size_t end = static_cast<std::size_t>(std::max(index, 0));
    for (int i = 0; i <= trailing && end < length; ++i) {
        end = static_cast<std::size_t>(g_utf8_next_char(text + end) - text);
    }
    return std::min(end, length);
}

}  // namespace

std::string ShownText(const std::string& utf8, const FontSetup& font, const RectF& rect,
                      const FormatValues& format, bool* cut)
{
    const long long horizon = HorizonUnits(font);
    std::string shown;
    const char* text = utf8.data();
    const std::size_t size = utf8.size();
    std::size_t start = 0;
    std::size_t pendingDelimiter = 0;  // bytes of the delimiter before `start`
    long long top = 0;
    long long budget = kCharacterBudget;
    *cut = false;
    for (;;) {
        int delimiter = 0;
        int next = 0;
        pango_find_paragraph_boundary(text + start, static_cast<int>(size - start), &delimiter, &next);
        const auto length = static_cast<std::size_t>(delimiter);
        const bool last = start + length == size;
        if (top >= horizon || budget <= 0) {
            *cut = true;
            break;
        }
        LineRules rules;
        GObjectPtr<PangoLayout> layout = NewLayout(ThreadTextContext(), font, rect, format, &rules);
        if (!layout) {
            throw std::bad_alloc();
        }
        long long characters = kFirstCharacters;
        long long used = 0;
        std::size_t bytes = 0;
        for (;;) {
            bytes = PrefixBytes(text + start, length, std::min(characters, budget), &used);
            pango_layout_set_text(layout.get(), text + start, static_cast<int>(bytes));
            if (bytes == length) {
                break;
            }
            const PangoRectangle logical = LogicalOf(layout.get());
            const bool firstLineDone = rules.firstLinesOnly && pango_layout_get_line_count(layout.get()) > 1;
            const bool wide = logical.x + static_cast<long long>(logical.width) >= horizon;
            const bool tall = top + logical.y + static_cast<long long>(logical.height) >= horizon;
            if (firstLineDone || wide || tall || used >= budget) {
                *cut = true;
                if (!firstLineDone && (wide || tall)) {
                    // Only up to the character or line that reaches the horizon.
                    bytes = std::min(bytes, ReachingBytes(layout.get(), text + start, bytes, horizon, top));
                    pango_layout_set_text(layout.get(), text + start, static_cast<int>(bytes));
                }
                break;
            }
            characters *= 4;
        }
        budget -= used;
        shown.append(text + start - pendingDelimiter, pendingDelimiter + bytes);

        // Where the next paragraph starts: only the first line stays of
        // each paragraph cut to its first line.
        if (rules.firstLinesOnly) {
            LayoutIterPtr iter(pango_layout_get_iter(layout.get()));
            int lineTop = 0;
            int lineBottom = 0;
            pango_layout_iter_get_line_yrange(iter.get(), &lineTop, &lineBottom);
            top += lineBottom;
        } else {
            const PangoRectangle logical = LogicalOf(layout.get());
            top += logical.y + static_cast<long long>(logical.height);
        }
        if (last) {
            break;
        }
        pendingDelimiter = static_cast<std::size_t>(next - delimiter);
        start += static_cast<std::size_t>(next);
    }
    return shown;
}

Status LayOutVisible(const std::string& utf8, const FontSetup& font, const RectF& rect,
                     const FormatValues& format, VisibleLayout* out)
{
    const long long horizon = HorizonUnits(font);
    out->cut = false;
    if (IsEllipsis(format.trimming) && rect.width > 0) {
        // Pango chooses the ellipsized line across paragraphs: the text is
        // laid out at once, as much of it as the budget allows.
        long long used = 0;
        const std::size_t bytes = PrefixBytes(utf8.data(), utf8.size(), kCharacterBudget, &used);
        out->cut = bytes < utf8.size();
        out->shown = utf8.substr(0, bytes);
        return LayOutUtf8(out->shown, font, rect, format, &out->layout);
    }
    // A rectangle wider than the horizon is the box of a text that was cut:
    // it must be cut the same way, not wrapped.
    const bool wide =
        rect.width > 0 && static_cast<double>(rect.width) * PANGO_SCALE >= static_cast<double>(horizon);
    if (!wide && utf8.size() <= kSmallBytes && FewLines(utf8, kSmallLines)) {
        if (const Status status = LayOutUtf8(utf8, font, rect, format, &out->layout); status != Ok) {
            return status;
        }
        if (WithinHorizon(out->layout.get(), horizon)) {
            out->shown = utf8;
            return Ok;
        }
    }
    out->shown = ShownText(utf8, font, rect, format, &out->cut);
    return LayOutUtf8(out->shown, font, rect, format, &out->layout);
}

}  // namespace gfx::cairo
