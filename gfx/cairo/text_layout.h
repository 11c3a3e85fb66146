// Text laid out in a layout rectangle with a string format, the same way for
// measuring, drawing and outlining.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <pango/pango.h>

#include <string>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/font_setup.h"
#include "gfx/cairo/handles.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

// A layout on the calling thread's context. The rectangle's zero width or
// height means no limit in that direction; the text starts at its top left.
// InvalidParameter for a negative length other than -1, null text with a
// length, or a rectangle that is not finite. Throws std::bad_alloc.
Status LayOutText(const WCHAR* text, int length, const FontSetup& font, const RectF& rect,
                  const FormatValues& format, GObjectPtr<PangoLayout>* layout);

// InvalidParameter for a negative length other than -1, null text with a
// length, or a rectangle that is not finite; otherwise Ok.
Status CheckTextArguments(const WCHAR* text, int length, const RectF& rect);

// The text as LayOutText lays it out (trailing spaces kept as the format says).
// Throws std::bad_alloc.
std::string TextUtf8(const WCHAR* text, int length, const FormatValues& format);

// LayOutText for text already in that form.
Status LayOutUtf8(const std::string& utf8, const FontSetup& font, const RectF& rect,
                  const FormatValues& format, GObjectPtr<PangoLayout>* layout);

// Whether `unlimited`, the layout of `utf8` laid out without a width or height
// limit in the same font and format, has exactly the lines, runs and positions
// that a layout in `rect` would have (nothing would wrap, be trimmed or move).
// Answers false where that can't be told from the layout.
bool LaysOutAlike(PangoLayout* unlimited, const std::string& utf8, const RectF& rect,
                  const FormatValues& format);

// A limit in Pango units, with a 1/64 pixel allowance so that a box measured
// earlier holds its text again.
int LimitUnits(float pixels);

bool IsEllipsis(int trimming);

// What LayOutText does to the lines after laying the text out: keep only the
// first line of each paragraph, or only the lines whose bottom lies within
// `maxHeight` (Pango units; the first line even when it does not, with
// `keepFirst`).
struct LineRules {
    bool firstLinesOnly = false;
    bool wholeLines = false;
    int maxHeight = -1;
    bool keepFirst = true;
};

// A layout on `context` with the font, decorations and limits that LayOutText
// gives the rectangle and format, and no text; its line rules in `rules`.
// Null when Pango has no memory.
GObjectPtr<PangoLayout> NewLayout(PangoContext* context, const FontSetup& font, const RectF& rect,
                                  const FormatValues& format, LineRules* rules);

// The logical box of the laid-out text in pixels: trailing spaces counted,
// one line's height per line, within the rectangle's limits; a zero size for
// no text.
RectF MeasuredBox(PangoLayout* layout, const RectF& rect);

// Whether drawing clips to the rectangle: not when the format lets glyphs
// overhang it or turns clipping off, nor for a rectangle without a limit.
bool ClipsToRect(const FormatValues& format, const RectF& rect);

}  // namespace gfx::cairo
