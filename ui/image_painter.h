#pragma once
// Cairo drawing helpers of the layout layer: images with a source cell,
// nine-slice corners, a destination part and opacity; colours; rounded paths.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

#include "ui/image_ref.h"
#include "ui/rect.h"

namespace Lumoba::UI {

// Draws `spec` of `pixbuf` into `target` (its dest part when it has one). The
// corners given by spec.corner keep their size; edges stretch in one direction,
// the centre in both.
void PaintImage(cairo_t* cr, GdkPixbuf* pixbuf, const ImageRef& spec, const Rect& target);
void SetSourceArgb(cairo_t* cr, std::uint32_t argb);
// A rounded rectangle path; `inset` moves the edges inwards (half a line width).
void RoundedRectPath(cairo_t* cr, const Rect& r, Size round, double inset = 0);

}  // namespace Lumoba::UI
