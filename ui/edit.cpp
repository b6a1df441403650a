/*
 * Hosts a GtkEntry inside a Label-derived control. The constructor owns the entry and a CSS
 * provider, strips the entry's frame and padding, and connects four signals with a raw `this`,
 * which the destructor disconnects. Typed text reaches text_ through "changed" and is reported as
 * kTextChanged unless settingText_ marks a program SetText. The focus signals keep the manager's
 * focus in step with GTK's.
 */
#include "ui/edit.h"

#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {

Edit::Edit() {
    style_.align = Align::Start;
    textPadding_ = {4, 3, 4, 3};
    // g_object_ref_sink takes over the floating reference, so entry_ holds a full reference that
    // its deleter releases.
    entry_.reset(GTK_ENTRY(g_object_ref_sink(gtk_entry_new())));
    gtk_entry_set_has_frame(entry_.get(), FALSE);
    // A one-character width request lets the entry shrink to narrow rectangles.
    gtk_entry_set_width_chars(entry_.get(), 1);
    css_.reset(gtk_css_provider_new());
    // The CSS clears the entry's background, border, shadow, minimum height and padding, so only
    // its text shows over what the control paints.
    gtk_css_provider_load_from_data(css_.get(),
                                    "entry { background: transparent; border: none; box-shadow: "
                                    "none; min-height: 0; padding: 0; }",
                                    -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(entry_.get())),
                                   GTK_STYLE_PROVIDER(css_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Each handler receives a raw `this`, which is why the destructor must disconnect all four
    // before the Edit is gone.
    handlers_[0] = g_signal_connect(entry_.get(), "changed", G_CALLBACK(changed_cb), this);
    handlers_[1] = g_signal_connect(entry_.get(), "activate", G_CALLBACK(activate_cb), this);
    handlers_[2] = g_signal_connect(entry_.get(), "focus-in-event", G_CALLBACK(focus_in_cb), this);
    handlers_[3] =
        g_signal_connect(entry_.get(), "focus-out-event", G_CALLBACK(focus_out_cb), this);
    SetNativeWidget(GTK_WIDGET(entry_.get()));
}

Edit::~Edit() {
    // Disconnecting first keeps a late signal from reaching a destroyed Edit through the raw
    // pointer.
    for (gulong h : handlers_) g_signal_handler_disconnect(entry_.get(), h);
    SetNativeWidget(nullptr);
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
        // One ParseBool branch serves both names, and the ternary picks the setter.
        is("readonly") ? SetReadOnly(*v) : SetPassword(*v);
        return AttributeStatus::Applied;
    }
    if (is("maxchar")) {
        const auto v = ParseInt(value);
        // Negative counts are invalid; 0 reaches gtk_entry_set_max_length, where it means no
        // limit.
        if (!v || *v < 0) return AttributeStatus::Invalid;
        SetMaxChar(*v);
        return AttributeStatus::Applied;
    }
    if (is("prompttext")) {
        SetPromptText(std::string(value));
        return AttributeStatus::Applied;
    }
    // Other names go to Label; font and text colour are then re-applied, because the entry draws
    // its own text.
    const AttributeStatus status = Label::SetAttribute(name, value);
    if (is("font") || is("textcolor")) ApplyLook();
    return status;
}

void Edit::DoInit() {
    Label::DoInit();
    // ApplyLook resolves the font only when a manager is attached, so it runs again after
    // Label::DoInit.
    ApplyLook();
}

void Edit::ApplyLook() {
    g_autoptr(PangoAttrList) attrs = pango_attr_list_new();
    if (GetManager()) {
        PangoFontDescription* desc =
            pango_font_description_from_string(GetManager()->GetFontDescription(GetFont()).c_str());
        pango_attr_list_insert(attrs, pango_attr_font_desc_new(desc));
        pango_font_description_free(desc);
    }
    // A colour of 0 falls back to 0xFF333333. Each 8-bit channel times 257 fills Pango's 16-bit
    // range (0xFF gives 65535, 0x33 gives 13107), and the alpha byte is dropped.
    const std::uint32_t c = GetTextColor() ? GetTextColor() : 0xFF333333;
    pango_attr_list_insert(attrs,
                           pango_attr_foreground_new(static_cast<guint16>(((c >> 16) & 0xFF) * 257),
                                                     static_cast<guint16>(((c >> 8) & 0xFF) * 257),
                                                     static_cast<guint16>((c & 0xFF) * 257)));
    gtk_entry_set_attributes(entry_.get(), attrs);
}

void Edit::SetText(std::string text) {
    text_ = std::move(text);
    // The flag is raised around the set so that changed_cb still updates text_ but skips
    // kTextChanged for the program's own change.
    settingText_ = true;
    gtk_entry_set_text(entry_.get(), text_.c_str());
    settingText_ = false;
}

void Edit::SetEnabled(bool enabled) {
    Label::SetEnabled(enabled);
    gtk_widget_set_sensitive(GTK_WIDGET(entry_.get()), enabled);
}

void Edit::SetReadOnly(bool v) { gtk_editable_set_editable(GTK_EDITABLE(entry_.get()), !v); }
void Edit::SetPassword(bool v) { gtk_entry_set_visibility(entry_.get(), !v); }
void Edit::SetMaxChar(int n) { gtk_entry_set_max_length(entry_.get(), n); }
void Edit::SetPromptText(const std::string& text) {
    gtk_entry_set_placeholder_text(entry_.get(), text.c_str());
}
void Edit::SetSel(int start, int end) {
    gtk_editable_select_region(GTK_EDITABLE(entry_.get()), start, end);
}

void Edit::DoEvent(UIEvent& event) {
    // Over the entry the pointer shows the text cursor.
    if (event.type == UIEventType::SetCursor) {
        event.cursor = "text";
        return;
    }
    if (event.type == UIEventType::SetFocus) {
        // Focus is grabbed only when the entry lacks it, so a SetFocus that follows GTK's own
        // focus-in does not grab again.
        if (!gtk_widget_has_focus(GTK_WIDGET(entry_.get())))
            gtk_widget_grab_focus(GTK_WIDGET(entry_.get()));
        return;
    }
    Label::DoEvent(event);
}

void Edit::changed_cb(GtkEditable*, gpointer self) {
    GuardCallback("Edit::changed_cb", [self] {
        auto* edit = static_cast<Edit*>(self);
        // text_ is refreshed on every change, whether typed or set by the program.
        edit->text_ = gtk_entry_get_text(edit->entry_.get());
        if (!edit->settingText_) edit->Notify(NotifyType::kTextChanged);
    });
}

void Edit::activate_cb(GtkEntry*, gpointer self) {
    GuardCallback("Edit::activate_cb",
                  [self] { static_cast<Edit*>(self)->Notify(NotifyType::kReturn); });
}

gboolean Edit::focus_in_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    GuardCallback("Edit::focus_in_cb", [self] {
        auto* edit = static_cast<Edit*>(self);
        // Focus is set only when the manager's focus differs, so a focus-in that the manager
        // itself caused does not set it twice.
        if (edit->GetManager() && edit->GetManager()->GetFocus() != edit)
            edit->GetManager()->SetFocus(edit);
    });
    // FALSE lets GTK carry on with its own focus handling.
    return FALSE;
}

gboolean Edit::focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    GuardCallback("Edit::focus_out_cb", [self] {
        auto* edit = static_cast<Edit*>(self);
        // The focus goes somewhere by itself (often another entry): the window
        // only forgets it and must not pull it back to its surface.
        if (edit->GetManager() && edit->GetManager()->GetFocus() == edit)
            edit->GetManager()->SetFocus(nullptr, false);
    });
    return FALSE;
}

}  // namespace Lumoba::UI
