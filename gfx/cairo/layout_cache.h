// The calling thread's last laid-out text, kept for the calls that follow:
// a render measures its text and then draws or outlines it in the measured
// box, and renders repeat with the same text.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <pango/pango.h>

#include <memory>

#include "gfx/cairo/cairo_objects.h"
#include "gfx/cairo/font_setup.h"
#include "gfx/cairo/handles.h"
#include "gfx/cairo/visible_layout.h"
#include "gfx/drawing_port.h"

namespace gfx::cairo {

// LayOutVisible's layout of the text, or one with the same lines, runs and
// positions: the thread's kept layout when it is of the same text, font and
// format and was laid out in the same limits, or without limits that `rect`
// would not change. The layout is the thread's (on its contexts). Same
// argument checks as LayOutText; throws std::bad_alloc.
Status LayOutTextKept(const WCHAR* text, int length, const FontSetup& font, const RectF& rect,
                      const FormatValues& format, std::shared_ptr<const VisibleLayout>* layout);

}  // namespace gfx::cairo
