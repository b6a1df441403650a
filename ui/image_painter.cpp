/*
 * PaintImage draws a source cell of a pixbuf into a target rectangle, optionally offset by a
 * relative dest, faded by spec.fade. Non-zero corners split both source and target into nine
 * slices whose corners keep their size while edges and middle stretch. PaintCell clips to each
 * destination slice and scales its cell into it. SetSourceArgb and RoundedRectPath are cairo
 * helpers for colours and rounded outlines.
 */
#include "ui/image_painter.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

namespace Lumoba::UI {
namespace {

// Draws the `src` cell of `pixbuf` scaled into `dst`.
void PaintCell(cairo_t* cr, GdkPixbuf* pixbuf, const Rect& src, const Rect& dst, double alpha) {
    // Zero-sized slices, such as a middle with no room left, are skipped.
    if (src.IsEmpty() || dst.IsEmpty()) return;
    g_autoptr(GdkPixbuf) cell =
        gdk_pixbuf_new_subpixbuf(pixbuf, src.left, src.top, src.Width(), src.Height());
    if (!cell) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    // The scale maps the cell's pixels exactly onto the destination rectangle.
    cairo_scale(cr, static_cast<double>(dst.Width()) / src.Width(),
                static_cast<double>(dst.Height()) / src.Height());
    gdk_cairo_set_source_pixbuf(cr, cell, 0, 0);
    // Pad keeps the cell's edge pixels at its borders instead of fading to
    // transparent when scaled.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    if (alpha >= 1.0)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace

void PaintImage(cairo_t* cr, GdkPixbuf* pixbuf, const ImageRef& spec, const Rect& target) {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    // The source defaults to the whole picture and is cut to its bounds, so
    // gdk_pixbuf_new_subpixbuf never receives an out-of-range cell.
    Rect src = spec.source.value_or(Rect{0, 0, w, h});
    src = src.Intersect(Rect{0, 0, w, h});
    if (src.IsEmpty()) return;
    Rect dst = target;
    // dest is relative to the target's top-left corner.
    if (spec.dest) {
        dst = {target.left + spec.dest->left, target.top + spec.dest->top,
               target.left + spec.dest->right, target.top + spec.dest->bottom};
    }
    if (dst.IsEmpty()) return;
    // A fade of 255 is opaque, and 128 is about half.
    const double alpha = spec.fade / 255.0;
    // Corners larger than the cell or the target are clamped so slices never overlap.
    Rect c = spec.corner;
    // With a source width of 10, a target width of 30, left 8 and right 8, left stays 8 and right
    // is cut to 2, so the slices meet without overlapping.
    c.left = std::clamp(c.left, 0, std::min(src.Width(), dst.Width()));
    c.right = std::clamp(c.right, 0, std::min(src.Width(), dst.Width()) - c.left);
    c.top = std::clamp(c.top, 0, std::min(src.Height(), dst.Height()));
    c.bottom = std::clamp(c.bottom, 0, std::min(src.Height(), dst.Height()) - c.top);
    // With no corners, the whole cell is stretched in one piece.
    if (c == Rect{}) {
        PaintCell(cr, pixbuf, src, dst, alpha);
        return;
    }
    // Four edges per axis give three columns and three rows of slices.
    const int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    const int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    const int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    const int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            PaintCell(cr, pixbuf, Rect{sx[col], sy[row], sx[col + 1], sy[row + 1]},
                      Rect{dx[col], dy[row], dx[col + 1], dy[row + 1]}, alpha);
}

void SetSourceArgb(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void RoundedRectPath(cairo_t* cr, const Rect& r, Size round, double inset) {
    const double x = r.left + inset, y = r.top + inset;
    const double w = r.Width() - 2 * inset, h = r.Height() - 2 * inset;
    // The radius is half the smaller corner size, capped at half the box: round 10x10 on a 40x20
    // box gives 5.
    const double rad = std::min({round.cx / 2.0, round.cy / 2.0, w / 2, h / 2});
    if (rad <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A new sub-path keeps a line from joining any current point; the arcs then run clockwise from
    // the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace Lumoba::UI
