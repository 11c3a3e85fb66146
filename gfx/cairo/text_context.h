// The calling thread's Pango context. A Cairo font map must not be shared
// between threads, so each thread lays out text with its own font map and
// context; the objects of the port keep only thread-free descriptions.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <cairo.h>
#include <pango/pango.h>

namespace gfx::cairo {

// Chinese, so that fallback for Han characters picks Chinese glyph forms.
PangoLanguage* TextLanguage();

// The thread's context: language zh-cn, no hinting, unrounded glyph positions
// (typographic measuring), glyphs anti-aliased as last asked for.
PangoContext* ThreadTextContext();

// Sets how the thread's context anti-aliases glyphs (only when it changes).
void SetTextAntialias(cairo_antialias_t antialias);

}  // namespace gfx::cairo
