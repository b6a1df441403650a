/*
 * Drives the address field. It is a GTK entry that stays invisible until editing starts, while the
 * control paints the text itself, together with the suggestion pop-up it creates on demand and
 * fills. Typed changes reach OnUserChange through the entry's "changed" signal; OnUserChange
 * updates the search row, queries the history store, asks for game suggestions through hooks_ and
 * shows the pop-up, and replies come back through OnGameReply. editing_, keepFocus_ and
 * regainPending_ track focus moves so that pressing other controls does not close the editor. Idle
 * tasks guarded by alive_ finish that work after the current event, and the last bar initialised
 * is the one the free functions reach through g_active.
 */
#include "addressbar/c_address_edit_ui.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "addressbar/c_address_drop_down_wnd.h"
#include "addressbar/game_icon_download.h"
#include "addressbar/typed_address.h"
#include "addressbar/url_history.h"
#include "platform/paths.h"
#include "service/service_endpoints.h"
#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/text_painter.h"
#include "ui/window_impl_base.h"

namespace Lumoba::AddressBar {

namespace {

// Set by each DoInit and cleared by that bar's destructor; null while no bar is active.
CAddressEditUI* g_active = nullptr;

std::filesystem::path IconFolder() { return Platform::ProgramDataFolder() / "icon"; }

// Runs `task` once the main loop is idle, unless `alive` has expired by then.
void RunWhenIdle(int priority, std::weak_ptr<int> alive, std::function<void()> task) {
    // The job owns the copies. The destroy notifier frees it whether or not the task ran.
    struct Job {
        std::weak_ptr<int> alive;
        std::function<void()> task;
    };
    g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            // An expired `alive` means the bar is gone, so the task, which captures `this`, is
            // skipped.
            if (!job->alive.expired())
                UI::GuardCallback("CAddressEditUI idle task", [job] { job->task(); });
            return G_SOURCE_REMOVE;
        },
        new Job{std::move(alive), std::move(task)},
        [](gpointer data) { delete static_cast<Job*>(data); });
}

// This counts characters, not bytes: "né" is 3 bytes but 2 characters. Both maxchar and the
// two-character game threshold count this way.
std::size_t Characters(const std::string& text) {
    return static_cast<std::size_t>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

}  // namespace

CAddressEditUI* ActiveAddressBar() { return g_active; }

// Does nothing when no bar is active or its history store was never made.
void RecordTabVisit(int tabId, std::string_view url, std::string_view title) {
    if (CAddressEditUI* bar = g_active; bar && bar->History())
        bar->History()->RecordVisit(tabId, url, title);
}

void NoteTabIcon(std::string_view pageUrl, const std::string& iconFile) {
    if (CAddressEditUI* bar = g_active) bar->Icons().NoteTabIcon(pageUrl, iconFile);
}

std::string SelectedGameId() { return g_active ? g_active->SelectedGameId() : std::string(); }

std::string AddressToOpen(std::string_view text) {
    return ResolveTypedAddress(text, Service::Endpoints().searchQuery);
}

CAddressEditUI::CAddressEditUI() : icons_(IconFolder()) {
    GtkEntry* entry = GetEntry();
    // handlers_[2] must remain the insert-text handler, because insert_text_cb blocks it by that
    // index while it inserts a shortened text.
    handlers_[0] = g_signal_connect(entry, "key-press-event", G_CALLBACK(key_press_cb), this);
    // Connected after the default handler, so GetText already holds the new text when the handler
    // runs.
    handlers_[1] = g_signal_connect_after(entry, "changed", G_CALLBACK(changed_after_cb), this);
    handlers_[2] = g_signal_connect(entry, "insert-text", G_CALLBACK(insert_text_cb), this);
    // These masks are added so the entry receives the crossing events handled by crossing_cb.
    gtk_widget_add_events(GTK_WIDGET(entry), GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    handlers_[3] = g_signal_connect(entry, "enter-notify-event", G_CALLBACK(crossing_cb), this);
    handlers_[4] = g_signal_connect(entry, "leave-notify-event", G_CALLBACK(crossing_cb), this);
    handlers_[5] = g_signal_connect(entry, "focus-out-event", G_CALLBACK(focus_out_cb), this);
    handlers_[6] = g_signal_connect(entry, "button-press-event", G_CALLBACK(button_press_cb), this);
    SetTextPadding({4, 3, 4, 3});
    SetBkColor(0xFFFFFFFF);
    gtk_entry_set_invisible_char(entry, '*');
    // Until it is edited the control draws the text; the entry stays invisible
    // (but still takes the pointer, so a click goes straight into it).
    gtk_widget_set_opacity(GTK_WIDGET(entry), 0.0);
}

CAddressEditUI::~CAddressEditUI() {
    // The signals are disconnected first so that none reaches a half-destroyed bar. The pop-up
    // goes next, while the bar its actions call into still exists.
    for (gulong h : handlers_) g_signal_handler_disconnect(GetEntry(), h);
    dropDown_.reset();
    if (g_active == this) g_active = nullptr;
}

void* CAddressEditUI::GetInterface(std::string_view name) {
    if (UI::EqualsNoCase(name, "AddressEdit") || UI::EqualsNoCase(name, "AddressEditUI"))
        return this;
    return UI::Edit::GetInterface(name);
}

UI::AttributeStatus CAddressEditUI::SetAttribute(std::string_view name, std::string_view value) {
    auto is = [&](std::string_view n) { return UI::EqualsNoCase(name, n); };
    if (is("readonly") || is("password")) {
        // Only "true" sets them; any other value clears them.
        const UI::AttributeStatus status =
            UI::Edit::SetAttribute(name, value == "true" ? "true" : "false");
        Invalidate();
        return status;
    }
    if (is("maxchar")) {
        // Limits typing only (the entry's own limit would cut an address the
        // program sets, such as a long page address).
        const auto v = UI::ParseInt(value);
        // Negative or non-numeric values are rejected. 0 is accepted and means no limit, since
        // insert_text_cb ignores a maxChar_ of 0 or less.
        if (!v || *v < 0) return UI::AttributeStatus::Invalid;
        maxChar_ = *v;
        return UI::AttributeStatus::Applied;
    }
    if (is("numberonly")) {
        // Any value but "true" turns the mode off. When it is on, OnKeyPress drops typed
        // non-digits; the input purpose is only a hint to input methods.
        numberOnly_ = value == "true";
        gtk_entry_set_input_purpose(
            GetEntry(), numberOnly_ ? GTK_INPUT_PURPOSE_DIGITS : GTK_INPUT_PURPOSE_FREE_FORM);
        return UI::AttributeStatus::Applied;
    }
    // Each key is paired with the member it sets, and the first matching key returns.
    for (auto [key, image] :
         {std::pair{"normalimage", &normalImage_}, std::pair{"hotimage", &hotImage_},
          std::pair{"focusedimage", &focusedImage_}, std::pair{"disabledimage", &disabledImage_}}) {
        if (!is(key)) continue;
        auto ref = UI::ParseImageRef(value);
        if (!ref) return UI::AttributeStatus::Invalid;
        *image = *ref;
        Invalidate();
        return UI::AttributeStatus::Applied;
    }
    if (is("nativebkcolor")) {
        auto colour = UI::ParseColour(value);
        if (!colour) return UI::AttributeStatus::Invalid;
        nativeBkColor_ = *colour;
        ApplyNativeBkColor();
        return UI::AttributeStatus::Applied;
    }
    return UI::Edit::SetAttribute(name, value);
}

void CAddressEditUI::ApplyNativeBkColor() {
    // The old provider is removed first, so changing the colour does not stack providers.
    if (bkCss_) {
        gtk_style_context_remove_provider(gtk_widget_get_style_context(GTK_WIDGET(GetEntry())),
                                          GTK_STYLE_PROVIDER(bkCss_.get()));
        bkCss_.reset();
    }
    // 0xFFFFFFFF keeps the theme's background.
    if (nativeBkColor_ == 0xFFFFFFFF) return;
    // A solid background of the colour's red, green and blue.
    char css[128];
    // The top byte is ignored, so 0xFF336699 gives rgb(51,102,153).
    std::snprintf(css, sizeof css, "entry { background: rgb(%u,%u,%u); }",
                  (nativeBkColor_ >> 16) & 0xFF, (nativeBkColor_ >> 8) & 0xFF,
                  nativeBkColor_ & 0xFF);
    bkCss_.reset(gtk_css_provider_new());
    gtk_css_provider_load_from_data(bkCss_.get(), css, -1, nullptr);
    // One above application priority, so this background wins over styles added at application
    // priority.
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(GetEntry())),
                                   GTK_STYLE_PROVIDER(bkCss_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

void CAddressEditUI::DoInit() {
    UI::Edit::DoInit();
    // The history store is made once. Later DoInit calls keep it and only mark this bar active
    // again.
    if (!history_) {
        history_ = std::make_unique<UrlHistory>(UrlHistoryPath());
        history_->Initialise();
        if (!history_->IsOpen())
            std::fprintf(stderr, "address bar: the history is not available; no suggestions\n");
        // The icon lookup uses the history store's icon table.
        icons_.SetTable(history_->IconTable());
    }
    g_active = this;
}

void CAddressEditUI::SetText(std::string text) {
    // The flag tells the signal handlers that this change comes from the program: no query, and no
    // maxchar cut.
    programmatic_ = true;
    UI::Edit::SetText(std::move(text));
    programmatic_ = false;
}

void CAddressEditUI::SetEnabled(bool enabled) {
    // Nothing else clears the highlight when the field is disabled, so it is cleared here.
    if (!enabled) hot_ = false;
    UI::Edit::SetEnabled(enabled);
}

UI::Size CAddressEditUI::EstimateSize(UI::Size available) const {
    // A fixed height from the layout wins. Otherwise the height is one line in the control's font
    // plus 6 pixels, with the fixed width (0 when none is set).
    if (GetFixedHeight() != 0) return UI::Edit::EstimateSize(available);
    UI::TextStyle style;
    style.font = GetFont();
    return {GetFixedWidth(), UI::MeasureString(GetManager(), "", style).cy + 6};
}

bool CAddressEditUI::IsReadOnly() const {
    return !gtk_editable_get_editable(GTK_EDITABLE(GetEntry()));
}

bool CAddressEditUI::IsPasswordMode() const { return !gtk_entry_get_visibility(GetEntry()); }

std::string CAddressEditUI::IdleText() const {
    // For example, 5 characters with '*' as the invisible character show as "*****".
    if (!IsPasswordMode()) return GetText();
    // Zero-filled because g_unichar_to_utf8 writes at most 6 bytes and no terminator.
    char mark[8] = {};
    g_unichar_to_utf8(gtk_entry_get_invisible_char(GetEntry()), mark);
    std::string shown;
    for (std::size_t i = Characters(GetText()); i > 0; --i) shown += mark;
    return shown;
}

void CAddressEditUI::DoEvent(UI::UIEvent& event) {
    using T = UI::UIEventType;
    switch (event.type) {
        case T::SetCursor:
            // Returning here skips the base handler, so a disabled field does not set the I-beam
            // cursor.
            if (!IsEnabled()) return;  // the I-beam only over an enabled field
            break;
        case T::SetFocus:
            if (!IsEnabled()) break;
            // The pop-up must exist before OfferOnFocus fills it.
            EnsureDropDown();
            if (editing_) {
                // Focus that comes back while editing is part of the same edit, and the mark stops
                // the focus-out that caused it from closing the editor.
                KeepFocus();
            } else {
                StartEditing();
                OfferOnFocus();
            }
            break;
        case T::KillFocus:
            // The editor stays open while the entry still has the keyboard (the
            // window's focus moved to a control that leaves it there).
            if (!gtk_widget_has_focus(GTK_WIDGET(GetEntry()))) OnEditorFocusLost();
            Invalidate();
            break;
        case T::ButtonDown:
        case T::DblClick:
        case T::RightButtonDown:
            // Double clicks and right-button presses also start editing and select the whole text.
            if (IsEnabled()) OnPress();
            break;
        case T::MouseEnter:
        case T::MouseLeave:
            SetHot(event.type == T::MouseEnter);
            break;
        default:
            break;
    }
    UI::Edit::DoEvent(event);
}

void CAddressEditUI::OnEditorFocusLost() {
    // Nothing is open when not editing. With a regain pending, this loss is already being
    // answered.
    if (!editing_ || regainPending_) return;
    if (keepFocus_) {
        // Marked to keep the focus: the editor takes it back once this event is
        // handled, and the pop-up stays.
        keepFocus_ = false;
        regainPending_ = true;
        // High idle priority runs this after the current event's focus changes and before
        // KeepFocus's default-idle task clears its mark.
        RunWhenIdle(G_PRIORITY_HIGH_IDLE, alive_, [this] {
            regainPending_ = false;
            if (!editing_) return;
            g_debug("address bar: the focus is kept");
            gtk_widget_grab_focus(GTK_WIDGET(GetEntry()));
            // The window's own focus returns to the bar too, so GTK's focus and the control tree's
            // focus agree.
            if (GetManager()) GetManager()->SetFocus(this);
        });
        return;
    }
    EndEditing();
    HideDropDown();
}

gboolean CAddressEditUI::focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer self) {
    UI::GuardCallback("CAddressEditUI::focus_out_cb",
                      [self] { static_cast<CAddressEditUI*>(self)->OnEditorFocusLost(); });
    // FALSE lets GTK's own focus-out handling go on.
    return FALSE;
}

gboolean CAddressEditUI::button_press_cb(GtkWidget* widget, GdkEventButton* ev, gpointer self) {
    return UI::GuardCallback("CAddressEditUI::button_press_cb", FALSE, [&]() -> gboolean {
        auto* bar = static_cast<CAddressEditUI*>(self);
        // The click that starts the editing selects the whole text; clicks
        // while editing place the caret as usual.
        if (bar->editing_ || !bar->IsEnabled() || ev->type != GDK_BUTTON_PRESS || ev->button != 1)
            return FALSE;
        // The bar takes both the GTK focus and the window's focus. Returning TRUE then stops the
        // entry's default press handling, which would place the caret and undo the select-all.
        gtk_widget_grab_focus(widget);
        if (bar->GetManager() && bar->GetManager()->GetFocus() != bar)
            bar->GetManager()->SetFocus(bar);
        bar->SetSel(0, -1);
        return TRUE;
    });
}

void CAddressEditUI::StartEditing() {
    editing_ = true;
    // While editing, the entry is shown and draws the text, and PaintText draws nothing.
    gtk_widget_set_opacity(GTK_WIDGET(GetEntry()), 1.0);
    Invalidate();
}

void CAddressEditUI::EndEditing() {
    editing_ = false;
    keepFocus_ = false;
    // The entry becomes invisible again, and PaintText draws the text.
    gtk_widget_set_opacity(GTK_WIDGET(GetEntry()), 0.0);
    Invalidate();
}

void CAddressEditUI::KeepFocus() {
    keepFocus_ = true;
    // The mark covers the focus changes of the event being handled, never a
    // later move of the focus by the user.
    RunWhenIdle(G_PRIORITY_DEFAULT_IDLE, alive_, [this] { keepFocus_ = false; });
}

void CAddressEditUI::OnPress() {
    if (!IsFocused()) {
        // Another control holds the window's focus while the editor is open: the
        // editor keeps the keyboard.
        if (editing_) {
            KeepFocus();
            SetSel(0, -1);
        }
        return;
    }
    // A press on the focused bar makes sure the pop-up exists, starts editing if needed, and
    // selects the whole text.
    EnsureDropDown();
    if (!editing_) StartEditing();
    SetSel(0, -1);
}

void CAddressEditUI::SetHot(bool hot) {
    // A disabled field never becomes hot.
    hot = hot && IsEnabled();
    if (hot == hot_) return;
    hot_ = hot;
    Invalidate();
}

gboolean CAddressEditUI::crossing_cb(GtkWidget*, GdkEventCrossing* ev, gpointer self) {
    UI::GuardCallback("CAddressEditUI::crossing_cb", [&] {
        auto* bar = static_cast<CAddressEditUI*>(self);
        if (ev->type == GDK_ENTER_NOTIFY) {
            bar->SetHot(true);
            return;
        }
        // Leaving the entry for the control's own padding keeps it hot.
        bool inside = false;
        GtkWidget* surface = bar->GetManager() ? bar->GetManager()->GetSurface() : nullptr;
        if (surface && gtk_widget_get_realized(surface)) {
            gint x = 0, y = 0;
            // Root coordinates minus the surface's screen origin give surface coordinates, the
            // space GetPos uses.
            gdk_window_get_origin(gtk_widget_get_window(surface), &x, &y);
            inside = bar->GetPos().Contains(
                {static_cast<int>(ev->x_root) - x, static_cast<int>(ev->y_root) - y});
        }
        bar->SetHot(inside);
    });
    return FALSE;
}

void CAddressEditUI::insert_text_cb(GtkEditable* editable, const gchar* text, gint length,
                                    gint* position, gpointer self) {
    UI::GuardCallback("CAddressEditUI::insert_text_cb", [&] {
        auto* bar = static_cast<CAddressEditUI*>(self);
        // Text set by the program, and any field without a limit, pass untouched.
        if (bar->programmatic_ || bar->maxChar_ <= 0 || !text) return;
        // A negative length means the text is NUL-terminated.
        const gsize bytes = length < 0 ? std::strlen(text) : static_cast<gsize>(length);
        const glong have = gtk_entry_get_text_length(bar->GetEntry());
        const glong adding = g_utf8_strlen(text, static_cast<gssize>(bytes));
        // For example, with maxChar_ 10 and 8 characters present, typing one character passes, and
        // pasting "abcd" is cut to "ab".
        if (have + adding <= bar->maxChar_) return;
        // What does not fit is dropped; a text already over the limit (set by
        // the program) takes nothing more.
        g_signal_stop_emission_by_name(editable, "insert-text");
        const glong room = std::max<glong>(0, bar->maxChar_ - have);
        if (room == 0) {
            gtk_widget_error_bell(GTK_WIDGET(editable));
            return;
        }
        // The cut is made by character offset, so it never splits a UTF-8 sequence.
        const gchar* end = g_utf8_offset_to_pointer(text, room);
        // Blocking the handler keeps the shortened insert from coming back here. GTK advances
        // `position` past the inserted text.
        g_signal_handler_block(editable, bar->handlers_[2]);
        gtk_editable_insert_text(editable, text, static_cast<gint>(end - text), position);
        g_signal_handler_unblock(editable, bar->handlers_[2]);
    });
}

void CAddressEditUI::PaintStatusImage(cairo_t* cr) {
    const bool focused = GetManager() && GetManager()->GetFocus() == this;
    // Disabled wins over focused, and focused over hot. A field in none of these states uses only
    // the normal image.
    UI::ImageRef* state = !IsEnabled() ? &disabledImage_
                          : focused    ? &focusedImage_
                          : hot_       ? &hotImage_
                                       : nullptr;
    if (state && !state->IsEmpty()) {
        if (DrawImage(cr, *state)) return;
        *state = {};  // an image that cannot be drawn is not tried again
    }
    // The normal image is drawn whenever the state image is empty, failed or not used. It too is
    // cleared after a failure.
    if (!normalImage_.IsEmpty() && !DrawImage(cr, normalImage_)) normalImage_ = {};
}

void CAddressEditUI::PaintText(cairo_t* cr) {
    if (editing_) return;  // the entry shows the text
    UI::TextStyle style;   // one plain line, vertically centred
    style.font = GetFont();
    style.colour = CurrentTextColor();
    std::string shown = IdleText();
    // An empty field shows the entry's placeholder in the disabled text colour, and nothing when
    // there is no placeholder.
    if (shown.empty()) {
        const gchar* prompt = gtk_entry_get_placeholder_text(GetEntry());
        if (!prompt || !*prompt) return;
        shown = prompt;
        style.colour = disabledTextColor_;
    }
    UI::PaintString(cr, GetManager(), rect_.Deflated(textPadding_), shown, style);
}

gboolean CAddressEditUI::key_press_cb(GtkWidget*, GdkEventKey* ev, gpointer self) {
    return UI::GuardCallback("CAddressEditUI::key_press_cb", FALSE, [&]() -> gboolean {
        // TRUE stops the entry's own handling of the key.
        return static_cast<CAddressEditUI*>(self)->OnKeyPress(ev) ? TRUE : FALSE;
    });
}

bool CAddressEditUI::OnKeyPress(GdkEventKey* ev) {
    const bool ctrl = (ev->state & GDK_CONTROL_MASK) != 0;
    const bool shift = (ev->state & GDK_SHIFT_MASK) != 0;
    switch (ev->keyval) {
        // Deletions change the text without showing suggestions. OnUserChange consumes the flag.
        case GDK_KEY_BackSpace:
        case GDK_KEY_Delete:
        case GDK_KEY_KP_Delete:
            suppressQuery_ = true;
            return false;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
        case GDK_KEY_Up:
        case GDK_KEY_Down:
        case GDK_KEY_KP_Up:
        case GDK_KEY_KP_Down:
            // Without a shown pop-up these keys keep their usual meaning; Tab, for example, moves
            // the focus.
            if (!IsDropDownShown()) return false;
            suppressQuery_ = true;
            // Keypad arrows are passed on as the plain arrows that OnKey knows.
            dropDown_->OnKey(ev->keyval == GDK_KEY_KP_Up     ? GDK_KEY_Up
                             : ev->keyval == GDK_KEY_KP_Down ? GDK_KEY_Down
                                                             : ev->keyval,
                             shift);
            return true;  // the caret stays where it is
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            // A text change that comes with Enter does not start a query or reopen the pop-up.
            suppressQuery_ = true;
            HideDropDown();
            return false;  // the edit sends "return"
        case GDK_KEY_Escape:
            HideDropDown();
            return false;
        default:
            break;
    }
    // Ctrl+A selects everything here and counts as handled, so the entry does not act on it.
    if (ctrl && (ev->keyval == GDK_KEY_a || ev->keyval == GDK_KEY_A)) {
        suppressQuery_ = true;
        SetSel(0, -1);
        return true;
    }
    // Any other key may type, so its change queries again.
    suppressQuery_ = false;
    const gunichar typed = gdk_keyval_to_unicode(ev->keyval);
    // Keys without a character, and shortcuts with Ctrl or Alt, go to the entry unchanged.
    if (!typed || ctrl || (ev->state & GDK_MOD1_MASK)) return false;
    // Returning true drops a typed non-digit.
    if (numberOnly_ && !g_unichar_isdigit(typed)) return true;
    // Typing the first character of a selected tail moves over it. A selection
    // from the first character (the whole address, selected by the click that
    // started the editing) is replaced by what is typed, as in every text field.
    GtkEditable* editable = GTK_EDITABLE(GetEntry());
    gint start = 0, end = 0;
    const gint length = gtk_entry_get_text_length(GetEntry());
    // For example, with "example.com" and "ple.com" selected (start 4, end 11), typing "p" moves
    // the selection to 5..11 and leaves the text as it is.
    if (gtk_editable_get_selection_bounds(editable, &start, &end) && end == length && start > 0 &&
        start < end) {
        g_autofree gchar* first = gtk_editable_get_chars(editable, start, start + 1);
        if (first && g_utf8_get_char(first) == typed) {
            SetSel(start + 1, end);
            // Moving the selection fires no "changed" signal, so the suggestions are refreshed
            // here directly.
            OnUserChange();
            return true;
        }
    }
    return false;
}

void CAddressEditUI::changed_after_cb(GtkEditable*, gpointer self) {
    UI::GuardCallback("CAddressEditUI::changed_after_cb", [self] {
        auto* bar = static_cast<CAddressEditUI*>(self);
        // While not editing, the entry is invisible, so the control must redraw the new text.
        if (!bar->editing_) bar->Invalidate();  // the control draws the new text
        if (!bar->programmatic_) bar->OnUserChange();
    });
}

void CAddressEditUI::OnUserChange() {
    const std::string text = GetText();
    const auto& endpoints = Service::Endpoints();
    // The search row follows every change, even one that does not query.
    if (dropDown_)
        dropDown_->SetKeyword(text, endpoints.searchName,
                              SearchAddress(text, endpoints.searchQuery));
    // Backspace, Delete and the pop-up's keys change the text without a query.
    const bool suppressed = suppressQuery_;
    suppressQuery_ = false;
    if (suppressed) return;
    // A cleared field hides the pop-up.
    if (text.empty()) {
        HideDropDown();
        return;
    }
    QueryHistory(text);
    LookUpGames(text);
    ShowDropDown();
}

void CAddressEditUI::OfferOnFocus() {
    // The pop-up opens as the editing starts: the search row for the address
    // shown and the history rows it matches. An empty field offers nothing.
    const std::string text = GetText();
    if (!dropDown_ || text.empty()) return;
    const auto& endpoints = Service::Endpoints();
    dropDown_->SetKeyword(text, endpoints.searchName, SearchAddress(text, endpoints.searchQuery));
    dropDown_->SetGameRows({}, {});  // those of an earlier text
    QueryHistory(text);
    ShowDropDown();
}

void CAddressEditUI::QueryHistory(const std::string& text) {
    if (!dropDown_ || !history_) return;
    const auto rows = history_->QuerySuggestions(text);
    // A failed query leaves the rows as they were.
    if (!rows) return;
    std::string listed;
    // The callback records each address and whether it has an icon, for the debug line. `listed`
    // outlives the call, which is all the callback needs.
    dropDown_->SetHistoryRows(*rows, [this, &listed](const std::string& url) {
        std::string icon = icons_.IconFor(url);
        listed += " " + url + (icon.empty() ? " (no icon)" : " (icon)");
        return icon;
    });
    g_debug("address bar: %zu history rows for \"%s\":%s", rows->size(), text.c_str(),
            listed.c_str());
}

void CAddressEditUI::LookUpGames(const std::string& text) {
    if (!dropDown_) return;
    // An address with a scheme is never a game's name; it is not looked up.
    const bool address = text.find("://") != std::string::npos;
    // A single character clears the game rows but is still handed to games_. games_ decides
    // whether a request number is given.
    if (Characters(text) < 2 || address) {
        // The rows of an earlier text do not belong to this one.
        dropDown_->SetGameRows({}, {});
        if (address) return;
    }
    // A request goes out only when games_ hands out a number, and OnGameReply matches the reply by
    // that number.
    const auto number = games_.OnTextChanged(text);
    if (!number) return;
    // Without the hook, or when the hook does not send, the lookup is only logged.
    const bool sent = hooks_.requestGames && hooks_.requestGames(*number, text);
    g_debug("address bar: game lookup %d for \"%s\" %s", *number, text.c_str(),
            sent ? "sent" : "not sent");
}

void CAddressEditUI::OnGameReply(std::int32_t number, const Json::Value& reply) {
    // A reply that games_ does not use leaves the rows as they are.
    const auto rows = games_.OnReply(number, reply);
    g_debug("address bar: game reply %d: %s", number,
            rows ? (std::to_string(rows->size()) + " games").c_str() : "not used");
    if (!rows || !dropDown_) return;
    const std::filesystem::path folder = IconFolder();
    std::weak_ptr<int> alive = alive_;
    // Each game gets its icon path at once. The row shows the file when its download finishes and
    // RefreshGameIcon matches the same path string.
    dropDown_->SetGameRows(*rows, [&](const GameSuggestion& game) {
        const std::filesystem::path file = GameIconPath(folder, game.name);
        DownloadGameIcon(game.iconUrl, file, alive, [this, file](bool ok) {
            g_debug("address bar: game icon %s %s", file.c_str(), ok ? "ready" : "missing");
            if (ok && dropDown_) dropDown_->RefreshGameIcon(file.string());
        });
        return file.string();
    });
    // SetGameRows changed the height. Showing the pop-up again places it anew and raises it above
    // the pages.
    if (IsDropDownShown()) ShowDropDown();
}

std::string CAddressEditUI::SelectedGameId() const {
    return dropDown_ ? dropDown_->SelectedGameId() : std::string();
}

bool CAddressEditUI::IsDropDownShown() const { return dropDown_ && dropDown_->IsWindowVisible(); }

void CAddressEditUI::EnsureDropDown() {
    // The pop-up is made once, and only after the window has its surface. A failed creation leaves
    // dropDown_ null, so a later call tries again.
    if (dropDown_ || !GetManager() || !GetManager()->GetSurface()) return;
    CAddressDropDownWnd::Actions actions;
    actions.select = [this](const std::string& t) { SelectTarget(t); };
    actions.open = [this](const std::string& t) { OpenTarget(t); };
    actions.openGame = [this](const std::string& id) { OpenGame(id); };
    actions.deleteRow = [this](const std::string& u, const std::string& t) { DeleteRow(u, t); };
    auto dropDown = std::make_unique<CAddressDropDownWnd>(std::move(actions));
    try {
        dropDown->Create(GetManager()->GetGtkWindow(), "AddressDropDownWnd",
                         UI::WindowKind::Overlay);
    } catch (const UI::LayoutError& e) {
        // Without its layout the bar works on, without suggestions.
        std::fprintf(stderr, "address bar: no suggestion pop-up: %s\n", e.what());
        return;
    }
    // Embedding puts the pop-up in the main window's fixed surface, which is why it is an area of
    // that window.
    dropDown->EmbedIn(GTK_FIXED(GetManager()->GetSurface()));
    dropDown_ = std::move(dropDown);
}

void CAddressEditUI::ShowDropDown() {
    // Nothing is shown when creation or embedding did not happen.
    if (!dropDown_ || !dropDown_->IsEmbedded()) return;
    // Under the address bar's box, as wide as it.
    const UI::Control* box = GetParent() ? static_cast<const UI::Control*>(GetParent()) : this;
    const UI::Rect r = box->GetPos();
    // The pop-up is shown before it is placed, because the parent's size-allocate handler skips it
    // while it is hidden.
    if (!dropDown_->IsWindowVisible()) dropDown_->ShowWindow(true, false);
    dropDown_->Place(r.left, r.bottom + 2, r.Width());
    // Above the pages, which are placed in the window later.
    dropDown_->RaiseEmbedded();
    g_debug("address bar: pop-up at %d,%d size %dx%d", r.left, r.bottom + 2, r.Width(),
            dropDown_->ContentHeight());
}

void CAddressEditUI::HideDropDown() {
    if (!IsDropDownShown()) return;
    dropDown_->ShowWindow(false);
    g_debug("address bar: pop-up hidden");
}

void CAddressEditUI::SelectTarget(const std::string& target) {
    g_debug("address bar: selected \"%s\"", target.c_str());
    // SetText counts as a program change, so selecting starts no query and the rows stay as they
    // are.
    SetText(target);
    SetSel(0, -1);
}

void CAddressEditUI::OpenTarget(const std::string& target) {
    SetText(target);
    HideDropDown();
    // The owner gets the same notification as for Enter and opens the text.
    Notify(UI::NotifyType::kReturn);
}

void CAddressEditUI::OpenGame(const std::string& gameId) {
    g_debug("address bar: game %s opened", gameId.c_str());
    HideDropDown();
    if (hooks_.gamesSearch) hooks_.gamesSearch();
    // The gamesSearch hook runs first; then the fixed home address is opened as if Enter were
    // pressed.
    SetText("lumoba://home");
    Notify(UI::NotifyType::kReturn);
}

void CAddressEditUI::DeleteRow(const std::string& url, const std::string& title) {
    // The rows are queried again for the current text only after a successful delete, and the
    // pop-up is placed again for the new row count.
    const bool deleted = history_ && history_->DeleteEntry(url, title);
    g_debug("address bar: %s %s", deleted ? "deleted" : "could not delete", url.c_str());
    if (!deleted) return;
    QueryHistory(GetText());
    ShowDropDown();
    // Pressing the delete button may have moved the focus, so the entry takes it back.
    if (!gtk_widget_has_focus(GTK_WIDGET(GetEntry())))
        gtk_widget_grab_focus(GTK_WIDGET(GetEntry()));
}

}  // namespace Lumoba::AddressBar
