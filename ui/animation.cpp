/*
 * Plays an animation file from the skin folder and paints the current frame of its iterator,
 * centred and scaled down to fit. Load clears the old state, builds the animation and its
 * iterator, then lets UpdatePlaying choose between Play and Stop from autoplay and visibility.
 * Schedule arms a one-shot GLib timeout for the current frame's delay, and tick_cb advances the
 * frame, repaints and arms the next timeout. timer_ holds the id of the pending timeout, and is
 * zero whenever none is armed.
 */
#include "ui/animation.h"

#include <algorithm>

#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

// Stopping removes the pending timeout, so tick_cb cannot run after the object is gone.
Animation::~Animation() { Stop(); }

void* Animation::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Animation") || EqualsNoCase(name, "Gif")) return this;
    return Control::GetInterface(name);
}

AttributeStatus Animation::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "gif") || EqualsNoCase(name, "file")) {
        file_ = std::string(value);
        // Without a manager the skin path cannot be resolved, so DoInit loads the file later.
        if (GetManager()) Load();
        return AttributeStatus::Applied;
    }
    if (EqualsNoCase(name, "autoplay")) {
        const auto v = ParseBool(value);
        if (!v) return AttributeStatus::Invalid;
        // Playback does not change here; the new value counts from the next Load, SetVisible or
        // SetInternVisible.
        autoPlay_ = *v;
        return AttributeStatus::Applied;
    }
    return Control::SetAttribute(name, value);
}

bool Animation::SetFile(const std::string& file) {
    file_ = file;
    Load();
    // Load leaves animation_ null for an empty name, a missing manager or a file that fails to
    // load, so each of these gives false.
    return animation_ != nullptr;
}

void Animation::DoInit() {
    Control::DoInit();
    Load();
}

void Animation::Load() {
    // The timer stops before the iterator is freed, so no tick advances a released iterator.
    Stop();
    iter_.reset();
    animation_.reset();
    if (file_.empty() || !GetManager()) return;
    const std::string path = GetManager()->ResolveSkinFile(file_).string();
    g_autoptr(GError) error = nullptr;
    animation_.reset(gdk_pixbuf_animation_new_from_file(path.c_str(), &error));
    if (!animation_) {
        g_warning("animation '%s': cannot load %s: %s", GetName().c_str(), path.c_str(),
                  error ? error->message : "");
        return;
    }
    // A null start time makes GdkPixbuf start the iterator at the current time.
    iter_.reset(gdk_pixbuf_animation_get_iter(animation_.get(), nullptr));
    UpdatePlaying();
    Invalidate();
}

void Animation::SetVisible(bool v) {
    Control::SetVisible(v);
    UpdatePlaying();
}

void Animation::SetInternVisible(bool v) {
    Control::SetInternVisible(v);
    UpdatePlaying();
}

void Animation::UpdatePlaying() {
    if (autoPlay_ && IsVisible() && iter_)
        Play();
    else
        Stop();
}

void Animation::Play() {
    // An armed timer or a static image returns early, so repeated Play calls never stack timeouts.
    if (!iter_ || timer_ || gdk_pixbuf_animation_is_static_image(animation_.get())) return;
    Schedule();
}

void Animation::Schedule() {
    // The delay is in milliseconds and is raised to at least 20; a frame delay of 0 or 10 waits 20
    // ms.
    int delay = gdk_pixbuf_animation_iter_get_delay_time(iter_.get());
    if (delay < 0) return;  // the last frame stays
    timer_ = g_timeout_add(static_cast<guint>(std::max(delay, 20)), tick_cb, this);
}

void Animation::Stop() {
    if (timer_) g_source_remove(timer_);
    timer_ = 0;
}

gboolean Animation::tick_cb(gpointer self) {
    auto* a = static_cast<Animation*>(self);
    // The source is destroyed once the callback returns G_SOURCE_REMOVE, so the old id is dropped
    // first. Schedule may then store a new one; if the handler throws, timer_ stays 0 and playback
    // stops.
    a->timer_ = 0;
    GuardCallback("Animation::tick_cb", [a] {
        gdk_pixbuf_animation_iter_advance(a->iter_.get(), nullptr);
        a->Invalidate();
        a->Schedule();
    });
    return G_SOURCE_REMOVE;
}

void Animation::PaintStatusImage(cairo_t* cr) {
    if (!iter_) return;
    GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(iter_.get());
    if (!frame) return;
    const int w = gdk_pixbuf_get_width(frame), h = gdk_pixbuf_get_height(frame);
    // The scale is never above 1. A 200x100 frame in a 100x100 rect gets scale 0.5 and is drawn
    // 100x50, moved down by 25.
    const double scale = std::min(
        {1.0, static_cast<double>(rect_.Width()) / w, static_cast<double>(rect_.Height()) / h});
    const double dw = w * scale, dh = h * scale;
    cairo_save(cr);
    cairo_translate(cr, rect_.left + (rect_.Width() - dw) / 2,
                    rect_.top + (rect_.Height() - dh) / 2);
    cairo_scale(cr, scale, scale);
    gdk_cairo_set_source_pixbuf(cr, frame, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace Lumoba::UI
