#include "ui/edit.h"

#include "ui/attribute_value.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

Edit::Edit() {
    style_.align = Align::Start;
    textPadding_ = {4, 3, 4, 3};
    entry_ = GTK_ENTRY(gtk_entry_new());
    g_object_ref_sink(entry_);
    gtk_entry_set_has_frame(entry_, FALSE);
    gtk_entry_set_width_chars(entry_, 1);
    css_ = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css_,
                                    "entry { background: transparent; border: none; box-shadow: "
                                    "none; min-height: 0; padding: 0; }",
                                    -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(entry_)),
                                   GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    handlers_[0] = g_signal_connect(entry_, "changed", G_CALLBACK(changed_cb), this);
    handlers_[1] = g_signal_connect(entry_, "activate", G_CALLBACK(activate_cb), this);
    handlers_[2] = g_signal_connect(entry_, "focus-in-event", G_CALLBACK(focus_in_cb), this);
    handlers_[3] = g_signal_connect(entry_, "focus-out-event", G_CALLBACK(focus_out_cb), this);
    SetNativeWidget(GTK_WIDGET(entry_));
}

Edit::~Edit() {
    for (gulong h : handlers_) g_signal_handler_disconnect(entry_, h);
    SetNativeWidget(nullptr);
    g_object_unref(css_);
    g_object_unref(entry_);
}

void* Edit::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Edit")) return this;
    return Label::GetInterface(name);
}

AttributeStatus Edit::SetAttribute(std::string_view name, std::string_view value) {
    auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
    if (is("readonly") || is("password")) {
        const auto v = ParseBool(value);
        if (!v) return AttributeStatus::Invalid;
        is("readonly") ? SetReadOnly(*v) : SetPassword(*v);
        return AttributeStatus::Applied;
    }
    if (is("maxchar")) {
        const auto v = ParseInt(value);
        if (!v || *v < 0) return AttributeStatus::Invalid;
        SetMaxChar(*v);
        return AttributeStatus::Applied;
    }
    if (is("prompttext")) {
        SetPromptText(std::string(value));
        return AttributeStatus::Applied;
    }
    const AttributeStatus status = Label::SetAttribute(name, value);
    if (is("font") || is("textcolor")) ApplyLook();
    return status;
}

void Edit::DoInit() {
    Label::DoInit();
    ApplyLook();
}

void Edit::ApplyLook() {
    PangoAttrList* attrs = pango_attr_list_new();
    if (GetManager()) {
        PangoFontDescription* desc =
            pango_font_description_from_string(GetManager()->GetFontDescription(GetFont()).c_str());
        pango_attr_list_insert(attrs, pango_attr_font_desc_new(desc));
        pango_font_description_free(desc);
    }
    const std::uint32_t c = GetTextColor() ? GetTextColor() : 0xFF333333;
    pango_attr_list_insert(attrs,
                           pango_attr_foreground_new(static_cast<guint16>(((c >> 16) & 0xFF) * 257),
                                                     static_cast<guint16>(((c >> 8) & 0xFF) * 257),
                                                     static_cast<guint16>((c & 0xFF) * 257)));
    gtk_entry_set_attributes(entry_, attrs);
    pango_attr_list_unref(attrs);
}

void Edit::SetText(std::string text) {
    text_ = std::move(text);
    settingText_ = true;
    gtk_entry_set_text(entry_, text_.c_str());
    settingText_ = false;
}

void Edit::SetEnabled(bool enabled) {
    Label::SetEnabled(enabled);
    gtk_widget_set_sensitive(GTK_WIDGET(entry_), enabled);
}

void Edit::SetReadOnly(bool v) { gtk_editable_set_editable(GTK_EDITABLE(entry_), !v); }
void Edit::SetPassword(bool v) { gtk_entry_set_visibility(entry_, !v); }
void Edit::SetMaxChar(int n) { gtk_entry_set_max_length(entry_, n); }
void Edit::SetPromptText(const std::string& text) {
    gtk_entry_set_placeholder_text(entry_, text.c_str());
}
void Edit::SetSel(int start, int end) {
    gtk_editable_select_region(GTK_EDITABLE(entry_), start, end);
}

void Edit::DoEvent(UIEvent& event) {
    if (event.type == UIEventType::SetCursor) {
        event.cursor = "text";
        return;
    }
    if (event.type == UIEventType::SetFocus) {
        if (!gtk_widget_has_focus(GTK_WIDGET(entry_))) gtk_widget_grab_focus(GTK_WIDGET(entry_));
        return;
    }
    Label::DoEvent(event);
}

void Edit::changed_cb(GtkEditable*, gpointer self) {
    auto* edit = static_cast<Edit*>(self);
    edit->text_ = gtk_entry_get_text(edit->entry_);
    if (!edit->settingText_) edit->Notify(NotifyType::kTextChanged);
}

void Edit::activate_cb(GtkEntry*, gpointer self) {
    static_cast<Edit*>(self)->Notify(NotifyType::kReturn);
}

gboolean Edit::focus_in_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    auto* edit = static_cast<Edit*>(self);
    if (edit->GetManager() && edit->GetManager()->GetFocus() != edit)
        edit->GetManager()->SetFocus(edit);
    return FALSE;
}

gboolean Edit::focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    auto* edit = static_cast<Edit*>(self);
    if (edit->GetManager() && edit->GetManager()->GetFocus() == edit)
        edit->GetManager()->SetFocus(nullptr);
    return FALSE;
}

}  // namespace Lumoba::UI
