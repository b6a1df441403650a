/*
 * Wraps an owned GtkComboBoxText. count_ and current_ mirror its item count and active index, so
 * reading them needs no GTK calls, and changed_cb keeps current_ in step. settingSel_ mutes
 * "itemselect" while code changes the selection itself.
 */
#include "ui/combo.h"

#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/notification.h"

namespace Lumoba::UI {

Combo::Combo() {
    // ref_sink takes the floating reference, so the unique_ptr's unref balances it whatever parent
    // later holds the widget.
    combo_.reset(GTK_COMBO_BOX_TEXT(g_object_ref_sink(gtk_combo_box_text_new())));
    handler_ = g_signal_connect(combo_.get(), "changed", G_CALLBACK(changed_cb), this);
    SetNativeWidget(GTK_WIDGET(combo_.get()));
}

Combo::~Combo() {
    // The handler is disconnected before the widget reference is dropped, so changed_cb never runs
    // for a destroyed Combo.
    g_signal_handler_disconnect(combo_.get(), handler_);
    SetNativeWidget(nullptr);
}

void* Combo::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Combo")) return this;
    return Control::GetInterface(name);
}

AttributeStatus Combo::SetAttribute(std::string_view name, std::string_view value) {
    if (EqualsNoCase(name, "selectedid")) {
        const auto v = ParseInt(value);
        if (!v) return AttributeStatus::Invalid;
        SelectItem(*v);
        return AttributeStatus::Applied;
    }
    return Control::SetAttribute(name, value);
}

void Combo::AddItem(const std::string& text) {
    gtk_combo_box_text_append_text(combo_.get(), text.c_str());
    ++count_;
}

void Combo::RemoveAll() {
    // Removing the items can emit "changed"; the flag keeps that from notifying.
    settingSel_ = true;
    gtk_combo_box_text_remove_all(combo_.get());
    settingSel_ = false;
    count_ = 0;
    current_ = -1;
}

bool Combo::SelectItem(int index, bool notify) {
    // -1 is accepted and clears the selection.
    if (index < -1 || index >= count_) return false;
    // With notify true, changed_cb sends itemselect with the old index, since it reads current_
    // before set_active returns.
    settingSel_ = !notify;
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo_.get()), index);
    settingSel_ = false;
    current_ = index;
    return true;
}

std::string Combo::GetItemText(int index) const {
    if (index < 0 || index >= count_) return {};
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo_.get()));
    GtkTreeIter iter;
    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, index)) return {};
    g_autofree gchar* text = nullptr;
    // Column 0 of a GtkComboBoxText model holds the text, and g_autofree frees the copy.
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    return text ? text : "";
}

void Combo::changed_cb(GtkComboBox* box, gpointer self) {
    GuardCallback("Combo::changed_cb", [box, self] {
        auto* combo = static_cast<Combo*>(self);
        const int old = combo->current_;
        combo->current_ = gtk_combo_box_get_active(box);
        // Only a real change notifies: going from 2 to 0 sends wParam 0 and lParam 2.
        if (!combo->settingSel_ && old != combo->current_)
            combo->Notify(NotifyType::kItemSelect, static_cast<std::uint64_t>(combo->current_),
                          old);
    });
}

}  // namespace Lumoba::UI
