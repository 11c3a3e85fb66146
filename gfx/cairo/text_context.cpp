/*
 * Gives each thread one font map and Pango context, built on first use by whichever of the public
 * functions needs them and kept until the thread ends. ThreadTextContext lends the context out
 * without passing ownership, and SetTextAntialias changes that same context, so its setting holds
 * for later text on that thread alone.
 */
#include "gfx/cairo/text_context.h"

#include <pango/pangocairo.h>

#include "gfx/cairo/handles.h"

namespace gfx::cairo {
namespace {

// Turns point sizes into pixels: 12 points become 12 * 96 / 72 = 16.
constexpr double kScreenDpi = 96.0;

struct ThreadText {
    GObjectPtr<PangoFontMap> fontMap;
    GObjectPtr<PangoContext> context;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
};

// Pango takes the options as a whole set, so the hinting switches must be given again with each
// change of anti-aliasing.
void ApplyFontOptions(PangoContext* context, cairo_antialias_t antialias)
{
    FontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), antialias);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options.get());
}

ThreadText MakeThreadText()
{
    ThreadText text;
    text.fontMap.reset(pango_cairo_font_map_new());
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(text.fontMap.get()), kScreenDpi);
    text.context.reset(pango_font_map_create_context(text.fontMap.get()));
    pango_context_set_language(text.context.get(), TextLanguage());
    pango_context_set_round_glyph_positions(text.context.get(), FALSE);
    ApplyFontOptions(text.context.get(), text.antialias);
    return text;
}

ThreadText& CurrentThreadText()
{
    thread_local ThreadText text = MakeThreadText();
    return text;
}

}  // namespace

PangoLanguage* TextLanguage()
{
    return pango_language_from_string("zh-cn");
}

PangoContext* ThreadTextContext()
{
    return CurrentThreadText().context.get();
}

void SetTextAntialias(cairo_antialias_t antialias)
{
    ThreadText& text = CurrentThreadText();
    if (text.antialias != antialias) {
        ApplyFontOptions(text.context.get(), antialias);
        text.antialias = antialias;
    }
}

}  // namespace gfx::cairo
