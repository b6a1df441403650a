/*
 * Builds the pop-up's rows once from three row layouts and keeps typed pointers to them.
 * Afterwards it only refills, shows and hides those rows as the address field hands over history
 * rows, the keyword and game suggestions. The height follows the shown rows and is applied by
 * Place. Place also hooks the embedding parent's size-allocate signal, so the pop-up's size is
 * applied again after each layout of the parent. Select and click notifications from the list are
 * turned into a row's target and passed to the Actions callbacks; the address field does the
 * opening and the deleting. InitWindow must run before the Set methods, because they use list_
 * without a check.
 */
#include "addressbar/c_address_drop_down_wnd.h"

#include <gdk/gdkkeysyms.h>

#include <cstdio>

#include "addressbar/address_list_items.h"
#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/layout_builder.h"
#include "ui/list.h"

namespace Lumoba::AddressBar {

namespace {

// The row layouts, in list order, and how many rows each gives.
struct RowLayout {
    const char* file;
    std::size_t count;
};
// This order is the list order: all history rows, then the search row, then the game rows, 9 + 1 +
// kMaxGameRows rows in all.
constexpr RowLayout kRowLayouts[] = {
    {"ui_address_bar_item.xml", kHistoryRows},
    {"ui_address_bar_search.xml", 1},
    {"ui_address_bar_game.xml", kMaxGameRows},
};

// True when `control` is `row` or has `row` among its ancestors, for example the delete button
// inside a history row.
bool Inside(UI::Control* control, UI::Control* row) {
    for (UI::Control* c = control; c; c = c->GetParent())
        if (c == row) return true;
    return false;
}

}  // namespace

CAddressDropDownWnd::CAddressDropDownWnd(Actions actions) : actions_(std::move(actions)) {}

CAddressDropDownWnd::~CAddressDropDownWnd() {
    // Disconnecting here keeps the size-allocate handler from reaching this object through its
    // `self` pointer after it is gone.
    if (GtkFixed* parent = GetEmbeddingParent(); parent && parentAllocateHandler_)
        g_signal_handler_disconnect(parent, parentAllocateHandler_);
    if (IsCreated()) DestroyNow();
}

// The factory the layout builder calls for class names. It gives the three row classes and null
// for any other name.
UI::Control* CAddressDropDownWnd::CreateControl(std::string_view cls) {
    if (UI::EqualsNoCase(cls, "AddressListItem")) return new CAddrListItem;
    if (UI::EqualsNoCase(cls, "SearchItem")) return new CSearchItem;
    if (UI::EqualsNoCase(cls, "GameItem")) return new CGameItem;
    return nullptr;
}

void CAddressDropDownWnd::InitWindow() {
    list_ = &RequireControl<UI::List>("list_addr");
    // Starting from an empty list keeps list indices equal to the order of kRowLayouts.
    list_->RemoveAll();
    // A row layout that is missing or broken ends the list there; the pop-up
    // still opens with the rows made so far.
    for (const RowLayout& layout : kRowLayouts) {
        for (std::size_t i = 0; i < layout.count; ++i) {
            std::unique_ptr<UI::Control> row;
            try {
                row = UI::LayoutBuilder::BuildFile(
                    ResolveSkinFile(layout.file).string(),
                    [this](std::string_view cls) { return CreateControl(cls); });
            } catch (const UI::LayoutError& e) {
                std::fprintf(stderr, "address bar: %s\n", e.what());
                return;
            }
            UI::Control* made = row.get();
            // When Add refuses a row, the unique_ptr frees it and no further rows are made.
            if (!list_->Add(std::move(row))) return;
            // History and game rows stay hidden until they are filled. The search row is never
            // hidden here.
            if (auto* h = dynamic_cast<CAddrListItem*>(made)) {
                history_.push_back(h);
                h->SetVisible(false);
            } else if (auto* s = dynamic_cast<CSearchItem*>(made)) {
                search_ = s;
            } else if (auto* g = dynamic_cast<CGameItem*>(made)) {
                games_.push_back(g);
                g->SetVisible(false);
            }
        }
    }
}

void CAddressDropDownWnd::SetHistoryRows(
    const std::vector<Url>& rows, const std::function<std::string(const std::string&)>& iconFor) {
    // Clearing the selection first keeps it from pointing at a row that is about to be refilled or
    // hidden.
    list_->SelectItem(-1, false);
    shownHistory_ = 0;
    for (std::size_t i = 0; i < history_.size(); ++i) {
        // For example, 4 rows fill and show rows 0 to 3, hide rows 4 to 8, and set shownHistory_
        // to 4. Rows past the ninth are ignored.
        const bool shown = i < rows.size();
        if (shown) {
            history_[i]->SetEntry(rows[i], iconFor ? iconFor(rows[i].url) : std::string());
            ++shownHistory_;
        }
        history_[i]->SetVisible(shown);
    }
}

void CAddressDropDownWnd::SetKeyword(const std::string& keyword, const std::string& engineName,
                                     const std::string& searchTarget) {
    if (search_) search_->SetKeyword(keyword, engineName, searchTarget);
}

void CAddressDropDownWnd::SetGameRows(
    const std::vector<GameSuggestion>& games,
    const std::function<std::string(const GameSuggestion&)>& iconFor) {
    shownGames_ = 0;
    for (std::size_t i = 0; i < games_.size(); ++i) {
        const bool shown = i < games.size();
        if (shown) {
            games_[i]->SetGame(games[i], iconFor ? iconFor(games[i]) : std::string());
            ++shownGames_;
        }
        games_[i]->SetVisible(shown);
    }
    // For example, 2 games give 104 pixels. With 9 history rows the height is then 9*47 + 34 + 104
    // = 561.
    gameAreaHeight_ = kGameRowHeight * static_cast<int>(shownGames_);
    // A game reply can arrive after the pop-up was placed. The new height is applied only once
    // Place has given a width.
    if (IsCreated() && width_ > 0) Place(x_, y_, width_);
}

void CAddressDropDownWnd::RefreshGameIcon(const std::string& iconFile) {
    for (CGameItem* g : games_)
        if (g->GetIconFile() == iconFile) g->RefreshIcon();
}

int CAddressDropDownWnd::ContentHeight() const {
    // For example, 3 history rows, the search row and no games give 3*47 + 34 = 175.
    return kHistoryRowHeight * static_cast<int>(shownHistory_) + (search_ ? kSearchRowHeight : 0) +
           gameAreaHeight_;
}

void CAddressDropDownWnd::Place(int x, int y, int width) {
    x_ = x;
    y_ = y;
    width_ = width;
    // The height is at least 1 pixel, so a pop-up with no rows still gets a valid size.
    MoveWindow(x, y, width, std::max(1, ContentHeight()));
    GtkFixed* parent = GetEmbeddingParent();
    // The handler is connected once. Later calls only update x_, y_ and width_, which the handler
    // reads.
    if (parent && !parentAllocateHandler_) {
        // While resizes of the area follow each other quickly, GTK can keep an
        // older measured size of it and give that back at the window's next
        // layout; the area takes its own size again after each one.
        parentAllocateHandler_ =
            g_signal_connect_after(parent, "size-allocate", G_CALLBACK(parent_allocate_cb), this);
    }
}

void CAddressDropDownWnd::parent_allocate_cb(GtkWidget* parent, GdkRectangle* at, gpointer self) {
    UI::GuardCallback("CAddressDropDownWnd::parent_allocate_cb", [&] {
        auto* w = static_cast<CAddressDropDownWnd*>(self);
        GtkWidget* surface = w->GetSurface();
        // Nothing is applied while the pop-up is hidden or before its first Place.
        if (!surface || !gtk_widget_get_visible(surface) || w->width_ <= 0) return;
        // A parent with a GDK window of its own positions children relative to itself. Otherwise
        // the parent's allocated origin `at` is added.
        const bool own = gtk_widget_get_has_window(parent);
        GtkRequisition min;
        // GTK 3 expects a widget's preferred size to be asked for before the widget is allocated.
        // The value itself is not used.
        gtk_widget_get_preferred_size(surface, &min, nullptr);
        GtkAllocation a{(own ? 0 : at->x) + w->x_, (own ? 0 : at->y) + w->y_, w->width_,
                        std::max(1, w->ContentHeight())};
        gtk_widget_size_allocate(surface, &a);
    });
}

void CAddressDropDownWnd::OnKey(unsigned keyval, bool shift) {
    int step;
    // Shift+Tab usually arrives as ISO_Left_Tab, and Tab with Shift held covers the other case.
    if (keyval == GDK_KEY_Up || ((keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab) &&
                                 (shift || keyval == GDK_KEY_ISO_Left_Tab)))
        step = -1;
    else if (keyval == GDK_KEY_Down || keyval == GDK_KEY_Tab)
        step = 1;
    else
        return;
    const int count = list_->GetCount();
    // Hidden rows are skipped. With no selection (-1), Down starts at row 0 and Up does nothing.
    // At either end the selection stays as it is.
    for (int i = list_->GetCurSel() + step; i >= 0 && i < count; i += step) {
        if (list_->GetItemAt(i)->IsVisible()) {
            list_->SelectItem(i);
            return;
        }
    }
}

std::string CAddressDropDownWnd::TargetOf(UI::Control* row) {
    if (auto* h = dynamic_cast<CAddrListItem*>(row)) return h->GetUrl();
    if (auto* s = dynamic_cast<CSearchItem*>(row)) return s->GetTarget();
    if (auto* g = dynamic_cast<CGameItem*>(row)) return g->GetTarget();
    return {};
}

void CAddressDropDownWnd::OnItemSelect(int index) {
    UI::Control* row = list_->GetItemAt(index);
    if (!row) return;
    // The game id is remembered so that SelectedGameId can report the game whose name is in the
    // field.
    if (auto* g = dynamic_cast<CGameItem*>(row)) selectedGameId_ = g->GetGameId();
    const std::string target = TargetOf(row);
    if (!target.empty() && actions_.select) actions_.select(target);
}

void CAddressDropDownWnd::OnItemClick(UI::Control* row) {
    // A game row opens through openGame with its id, not through its target address.
    if (auto* g = dynamic_cast<CGameItem*>(row)) {
        selectedGameId_ = g->GetGameId();
        if (actions_.openGame) actions_.openGame(selectedGameId_);
        return;
    }
    const std::string target = TargetOf(row);
    if (!target.empty() && actions_.open) actions_.open(target);
}

void CAddressDropDownWnd::Notify(UI::Notification& n) {
    if (!n.sender) return;
    // Only select notifications from the list itself carry a row index in wParam.
    if (n.type == UI::NotifyType::kItemSelect && n.sender == list_) {
        OnItemSelect(static_cast<int>(n.wParam));
    } else if (n.type == UI::NotifyType::kItemClick) {
        OnItemClick(n.sender);
    } else if (n.type == UI::NotifyType::kClick) {
        // A click on any control inside a history row counts as its delete button.
        for (CAddrListItem* h : history_) {
            if (!Inside(n.sender, h)) continue;
            // Copies: the row is refilled by the deletion's new query.
            const std::string url = h->GetUrl(), title = h->GetTitle();
            if (actions_.deleteRow) actions_.deleteRow(url, title);
            return;
        }
    }
}

}  // namespace Lumoba::AddressBar
