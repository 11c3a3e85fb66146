// Owners of the Cairo, Pango and GLib objects the backend makes.
#pragma once

// First: GLib's TRUE and FALSE give way to the Win32 ones.
#include <windows.h>

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace gfx::cairo {

// Each owner here is a unique_ptr with a stateless deleter: it adopts one reference or allocation
// that the caller already owns, releases it once, and skips null. A borrowed pointer needs its own
// g_object_ref before it goes into a GObjectPtr.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// A cairo_t holds its own reference to its target, so it and a SurfacePtr may go in either order.
struct CairoDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;

// Cairo reports a failed creation as a non-null error surface, so check cairo_surface_status, not
// the pointer.
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

// This frees the path's data array too, so no span over it may outlive the owner.
struct CairoPathDestroy {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};
using CairoPathPtr = std::unique_ptr<cairo_path_t, CairoPathDestroy>;

struct FontOptionsDestroy {
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, FontOptionsDestroy>;

// Descriptions have no reference count; a second owner needs a copy, as FontSetup::Copy makes.
struct FontDescriptionFree {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

// Metrics are counted but are no GObject, so GObjectPtr cannot hold them.
struct FontMetricsUnref {
    void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};
using FontMetricsPtr = std::unique_ptr<PangoFontMetrics, FontMetricsUnref>;

struct AttrListUnref {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListUnref>;

}  // namespace gfx::cairo
