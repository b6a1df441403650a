#pragma once
// The address bar of the toolbar ("AddressEditUI", "editAddress1"): an edit field
// whose typing brings up the suggestion pop-up (CAddressDropDownWnd) with the
// matching history rows (UrlHistory, opened when the control is initialised),
// the web-search row and the service's games ("app.getName").
//
// Keys while it has the focus: Up, Down and Tab (Shift+Tab) move through the
// pop-up's rows, which writes the row's target into the field without a new
// query; Backspace and Delete change the text without a new query; Ctrl+A
// selects all; Enter sends "return". Typing the first character of a selected
// tail moves over it. "textchanged" follows every change the user makes.
//
// While it is not being edited the control draws its text itself (one line in
// the text padding, one "*" per character in password mode, the prompt text
// when empty) and the entry over it stays invisible; the entry shows while the
// field has the focus, and the click that starts the editing selects the whole
// text. A focus event or a press reaching the control while it is being edited
// marks the editor to keep the focus for the event being handled: losing the
// keyboard meanwhile gives it straight back.
//
// Attributes: "readonly", "numberonly" and "password" ("true" sets them, any
// other value clears them), "maxchar" (characters the user may type; 0 means
// no limit; default 255; text set by the program is never cut), "normalimage",
// "hotimage", "focusedimage", "disabledimage" (the status images, in that order
// of precedence: disabled, focused, hot, normal) and "nativebkcolor" (the
// field's opaque background while editing, hexadecimal with an optional "#";
// FFFFFFFF means none). Without a fixed height the control is as tall as its
// font plus 6 pixels.
#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "addressbar/game_lookup.h"
#include "addressbar/history_icons.h"
#include "ui/edit.h"
#include "ui/image_ref.h"

namespace Lumoba::Service {
class RouterClient;
}

namespace Lumoba::AddressBar {

class CAddressDropDownWnd;
class UrlHistory;

class CAddressEditUI : public UI::Edit {
  public:
    // What the main window does for the address bar.
    struct Hooks {
        // Opens the games search of the selected game (message 1262).
        std::function<void()> gamesSearch;
        // Sends "app.getName" for `text` with sub-id `number`; false when dropped.
        std::function<bool(std::int32_t number, const std::string& text)> requestGames;
    };

    CAddressEditUI();
    ~CAddressEditUI() override;

    std::string_view GetClass() const override { return "AddressEditUI"; }
    void* GetInterface(std::string_view name) override;
    UI::AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoInit() override;
    void DoEvent(UI::UIEvent& event) override;
    void SetText(std::string text) override;
    void SetEnabled(bool enabled) override;
    UI::Size EstimateSize(UI::Size available) const override;

    bool IsReadOnly() const;
    bool IsPasswordMode() const;
    bool IsNumberOnly() const { return numberOnly_; }
    int GetMaxChar() const { return maxChar_; }
    std::uint32_t GetNativeBkColor() const { return nativeBkColor_; }
    bool IsHot() const { return hot_; }
    // Whether the entry is shown for editing (from the focus until the focus
    // is lost and not kept).
    bool IsEditing() const { return editing_; }
    // The text the control draws while it is not being edited.
    std::string IdleText() const;

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // A reply to "app.getName".
    void OnGameReply(std::int32_t number, const Json::Value& reply);
    // The game of the row last selected or clicked in the pop-up.
    std::string SelectedGameId() const;

    UrlHistory* History() const { return history_.get(); }
    HistoryIcons& Icons() { return icons_; }
    // The pop-up while the field has been focused once (tests look at it).
    CAddressDropDownWnd* DropDown() const { return dropDown_.get(); }
    bool IsDropDownShown() const;

  protected:
    void PaintStatusImage(cairo_t* cr) override;
    void PaintText(cairo_t* cr) override;

  private:
    static gboolean key_press_cb(GtkWidget*, GdkEventKey* ev, gpointer self);
    static void changed_after_cb(GtkEditable*, gpointer self);
    static void insert_text_cb(GtkEditable* editable, const gchar* text, gint length,
                               gint* position, gpointer self);
    static gboolean crossing_cb(GtkWidget*, GdkEventCrossing* ev, gpointer self);
    static gboolean focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean button_press_cb(GtkWidget*, GdkEventButton* ev, gpointer self);
    // The editor lost the keyboard: it takes it back when marked to keep it,
    // else editing ends and the pop-up hides.
    void OnEditorFocusLost();
    void StartEditing();
    void EndEditing();
    void SetHot(bool hot);
    void OnPress();
    // Marks the editor to take the focus back when it loses it while the
    // current event is handled.
    void KeepFocus();
    bool OnKeyPress(GdkEventKey* ev);
    void OnUserChange();
    void OfferOnFocus();
    void QueryHistory(const std::string& text);
    void LookUpGames(const std::string& text);
    void EnsureDropDown();
    void ShowDropDown();
    void HideDropDown();
    void SelectTarget(const std::string& target);
    void OpenTarget(const std::string& target);
    void OpenGame(const std::string& gameId);
    void DeleteRow(const std::string& url, const std::string& title);
    void ApplyNativeBkColor();

    Hooks hooks_;
    std::unique_ptr<UrlHistory> history_;
    HistoryIcons icons_;
    GameLookup games_;
    std::unique_ptr<CAddressDropDownWnd> dropDown_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for late icon downloads
    UI::ImageRef normalImage_, hotImage_, focusedImage_, disabledImage_;
    std::uint32_t nativeBkColor_ = 0xFFFFFFFF;
    std::unique_ptr<GtkCssProvider, decltype(&g_object_unref)> bkCss_{nullptr, g_object_unref};
    gulong handlers_[7] = {0, 0, 0, 0, 0, 0, 0};
    int maxChar_ = 255;
    bool hot_ = false;
    bool editing_ = false;
    bool keepFocus_ = false;
    bool regainPending_ = false;
    bool numberOnly_ = false;
    bool programmatic_ = false;  // the program, not the user, sets the text
    bool suppressQuery_ = false;
};

// The main window's address bar: the one initialised last and still alive, or
// nullptr. The tab reports and the reply dispatcher reach it through these.
CAddressEditUI* ActiveAddressBar();
// A tab finished loading `url` with `title` (page command 1012): the history
// records it for ordinary tabs.
void RecordTabVisit(int tabId, std::string_view url, std::string_view title);
// A tab showing `pageUrl` reported its icon file.
void NoteTabIcon(std::string_view pageUrl, const std::string& iconFile);
// ActiveAddressBar()->SelectedGameId(), or empty.
std::string SelectedGameId();
// What Enter in the address bar opens for its text (typed_address.h) with the
// configured search engine.
std::string AddressToOpen(std::string_view text);

}  // namespace Lumoba::AddressBar
