#include "dialogs/self_deleting_dialog.h"

#include <glib.h>

#include "dialogs/my_message_box.h"

namespace Lumoba::Dialog {

std::string GreyText(const std::string& text) { return "<c #666666>" + text + "</c>"; }

void SelfDeletingDialog::OnFinalMessage() {
    gone_ = true;
    OnWindowGone();
    if (depth_ > 0) {
        deletePending_ = true;  // a handler below still runs; it deletes on its way out
    } else {
        delete this;
    }
}

bool SelfDeletingDialog::IsGoing() const {
    GtkWindow* window = GetGtkWindow();
    return gone_ || !window || gtk_widget_in_destruction(GTK_WIDGET(window));
}

bool SelfDeletingDialog::Nested(const std::function<void()>& call) {
    ++depth_;
    try {
        call();
    } catch (const std::exception& e) {
        g_warning("%s: %s", GetWindowClassName().c_str(), e.what());
    }
    --depth_;
    if (!gone_) return true;
    if (depth_ == 0 && deletePending_) {
        deletePending_ = false;
        g_idle_add(delete_idle_cb, this);
    }
    return false;
}

bool SelfDeletingDialog::Box(int type, const std::string& text, int flag, int* result) {
    return Nested([&] { MyMessageBox box(GetGtkWindow(), type, text, result, flag); });
}

gboolean SelfDeletingDialog::delete_idle_cb(gpointer self) {
    delete static_cast<SelfDeletingDialog*>(self);
    return G_SOURCE_REMOVE;
}

}  // namespace Lumoba::Dialog
