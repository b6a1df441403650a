/*
 * On each paint, draws the pixbuf set by SetPixbuf if there is one, or else the image of the icon
 * file, or else that of the default file. The image is centred and scaled uniformly to fit the
 * rectangle, up or down.
 */
#include "ui/icon.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

void* Icon::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Icon")) return this;
    return Control::GetInterface(name);
}

AttributeStatus Icon::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "defaultico")) {
        defaultFile_ = std::string(value);
        Invalidate();
        return AttributeStatus::Applied;
    }
    if (EqualsNoCase(name, "icon")) {
        SetIconFile(std::string(value));
        return AttributeStatus::Applied;
    }
    return Control::SetAttribute(name, value);
}

void Icon::SetIconFile(const std::string& file) {
    file_ = file;
    Invalidate();
}

void Icon::SetPixbuf(GdkPixbuf* pixbuf) {
    // A non-null pixbuf gets its own reference, so the caller keeps its own; the deleter unrefs
    // the previous one.
    pixbuf_.reset(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
    Invalidate();
}

void Icon::PaintStatusImage(cairo_t* cr) {
    GdkPixbuf* image = pixbuf_.get();
    if (!image && GetManager()) {
        // Page and game icons come from outside: decoded at the size shown.
        if (!file_.empty()) image = GetManager()->GetImage(file_, {rect_.Width(), rect_.Height()});
        // The default is tried also when a named file yields no image.
        if (!image && !defaultFile_.empty()) image = GetManager()->GetImage(defaultFile_);
    }
    if (!image) return;
    const int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
    // A 64x32 image in a 32x32 rectangle: scale min(0.5, 1) = 0.5, drawn 32x16 and moved down by
    // (32 - 16) / 2 = 8.
    const double scale =
        std::min(static_cast<double>(rect_.Width()) / w, static_cast<double>(rect_.Height()) / h);
    const double dw = w * scale, dh = h * scale;
    cairo_save(cr);
    cairo_translate(cr, rect_.left + (rect_.Width() - dw) / 2,
                    rect_.top + (rect_.Height() - dh) / 2);
    cairo_scale(cr, scale, scale);
    gdk_cairo_set_source_pixbuf(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace Lumoba::UI
