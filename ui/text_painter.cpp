/*
 * Every path builds a Pango layout with MakeLayout, which counts it and sets its font, text or
 * converted markup, and alignment. PaintString and CachedTextLayout::Paint take their context from
 * the cairo target, then apply FitToWidth and DrawLayout. The cached variant keeps its layout and
 * rebuilds it only when its Key changes. MeasureString and DrawnString share one context that is
 * not tied to any target.
 */
#include "ui/text_painter.h"

#include <pango/pangocairo.h>

#include <atomic>
#include <memory>

#include "ui/image_painter.h"
#include "ui/markup.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
namespace {

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

std::atomic<std::uint64_t> layoutsMade{0};

LayoutPtr MakeLayout(PangoContext* context, const WindowImplBase* window, const std::string& text,
                     const TextStyle& style) {
    ++layoutsMade;
    LayoutPtr layout(pango_layout_new(context));
    // Without a window the font is fixed, and markup font ids resolve to empty descriptions.
    const std::string fontDesc = window ? window->GetFontDescription(style.font) : "Sans 12px";
    PangoFontDescription* desc = pango_font_description_from_string(fontDesc.c_str());
    pango_layout_set_font_description(layout.get(), desc);
    // Pango keeps its own copy of the description, so it is freed right away.
    pango_font_description_free(desc);
    if (style.markup) {
        const std::string pango = MarkupToPango(text, [window](int id) {
            return window ? window->GetFontDescription(id) : std::string();
        });
        pango_layout_set_markup(layout.get(), pango.c_str(), -1);
    } else {
        pango_layout_set_text(layout.get(), text.c_str(), -1);
    }
    pango_layout_set_alignment(layout.get(), style.align == Align::Center ? PANGO_ALIGN_CENTER
                                             : style.align == Align::End  ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_LEFT);
    return layout;
}

PangoContext* MeasureContext() {
    // Created once on first use and kept for the whole run.
    static PangoFontMap* map = pango_cairo_font_map_get_default();
    static PangoContext* context = pango_font_map_create_context(map);
    return context;
}

// Fits a laid-out text to the rectangle's width: wrapped, or one line (optionally
// ending in an ellipsis).
void FitToWidth(PangoLayout* l, const Rect& rect, const TextStyle& style) {
    // Pango widths are given in Pango units, PANGO_SCALE per pixel.
    pango_layout_set_width(l, rect.Width() * PANGO_SCALE);
    if (style.wrap) {
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    } else {
        // One line: everything after the first line break is dropped from view.
        pango_layout_set_height(l, 0);
        pango_layout_set_ellipsize(l,
                                   style.endEllipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        // Without an ellipsis the line has no width bound, so Pango neither wraps nor cuts it; the
        // clip in DrawLayout hides any overflow.
        if (!style.endEllipsis) pango_layout_set_width(l, -1);
    }
}

void DrawLayout(cairo_t* cr, PangoLayout* l, const Rect& rect, const TextStyle& style) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    int x = rect.left;
    // Pango aligns only within a set width, so an unbounded line is placed here: a 40-pixel text
    // centred in 100 pixels starts 30 in.
    if (!style.wrap && !style.endEllipsis) {
        if (style.align == Align::Center)
            x += (rect.Width() - w) / 2;
        else if (style.align == Align::End)
            x += rect.Width() - w;
    }
    int y = rect.top;
    if (style.valign == Align::Center)
        y += (rect.Height() - h) / 2;
    else if (style.valign == Align::End)
        y += rect.Height() - h;
    cairo_save(cr);
    // Clipped to the rectangle so that taller or wider text does not spill over its neighbours.
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
    SetSourceArgb(cr, style.colour);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
}

}  // namespace

void PaintString(cairo_t* cr, const WindowImplBase* window, const Rect& rect,
                 const std::string& text, const TextStyle& style) {
    if (text.empty() || rect.IsEmpty()) return;
    // This layout only supplies the target's context; a new configured layout is built, and
    // counted, on every call.
    LayoutPtr layout(pango_cairo_create_layout(cr));
    LayoutPtr configured = MakeLayout(pango_layout_get_context(layout.get()), window, text, style);
    FitToWidth(configured.get(), rect, style);
    DrawLayout(cr, configured.get(), rect, style);
}

void CachedTextLayout::Paint(cairo_t* cr, const WindowImplBase* window, const Rect& rect,
                             const std::string& text, const TextStyle& style) {
    if (text.empty() || rect.IsEmpty()) return;
    // Colour and valign stay out of the key because DrawLayout applies them on each paint. The
    // font description string is in the key, so a changed window font rebuilds the layout.
    Key key{window,
            text,
            window ? window->GetFontDescription(style.font) : std::string(),
            style.markup,
            style.endEllipsis,
            style.wrap,
            style.align,
            rect.Width()};
    if (!layout_ || !(key == key_)) {
        // The context follows the drawing target; later paints only update it.
        LayoutPtr context(pango_cairo_create_layout(cr));
        LayoutPtr made = MakeLayout(pango_layout_get_context(context.get()), window, text, style);
        FitToWidth(made.get(), rect, style);
        // Ownership passes from the unique_ptr to layout_.
        layout_.reset(made.release());
        key_ = std::move(key);
    } else {
        pango_cairo_update_layout(cr, layout_.get());
    }
    DrawLayout(cr, layout_.get(), rect, style);
}

void CachedTextLayout::Clear() {
    layout_.reset();
    key_ = Key{};
}

std::uint64_t TextLayoutsMade() { return layoutsMade.load(); }

Size MeasureString(const WindowImplBase* window, const std::string& text, const TextStyle& style,
                   int maxWidth) {
    LayoutPtr l = MakeLayout(MeasureContext(), window, text, style);
    // Without wrapping, or with maxWidth 0 or less, the result is the text's natural one-line
    // size.
    if (style.wrap && maxWidth > 0) {
        pango_layout_set_width(l.get(), maxWidth * PANGO_SCALE);
        pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l.get(), &w, &h);
    return {w, h};
}

std::string DrawnString(const WindowImplBase* window, const std::string& text,
                        const TextStyle& style) {
    LayoutPtr layout = MakeLayout(MeasureContext(), window, text, style);
    // With markup the tags are gone from the layout's text; Pango's string is copied into the
    // returned std::string.
    return pango_layout_get_text(layout.get());
}

}  // namespace Lumoba::UI
