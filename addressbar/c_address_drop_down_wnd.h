#pragma once
// The suggestion pop-up under the address bar ("pop_address_bar.xml"): the list
// "list_addr" with 9 history rows, 1 web-search row and 3 game rows, each made
// once from its row layout and reused. It is an area of the main window, stacked
// above the pages (a window of its own would compete with the main window for
// the pointer and the keyboard focus), and never takes the focus: the address
// field keeps it and hands Up, Down and Tab over (OnKey).
//
// Height: 47 per shown history row + 34 for the search row + 52 per shown game.
// Selecting a row (keys or pointer) writes its target into the field without a
// new query; clicking a row opens it; the delete button of a history row
// deletes that row.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addressbar/game_lookup.h"
#include "addressbar/url.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
class List;
}

namespace Lumoba::AddressBar {

class CAddrListItem;
class CGameItem;
class CSearchItem;

inline constexpr int kHistoryRowHeight = 47;
inline constexpr int kSearchRowHeight = 34;
inline constexpr int kGameRowHeight = 52;
inline constexpr std::size_t kHistoryRows = 9;

class CAddressDropDownWnd : public UI::WindowImplBase {
  public:
    // What the rows do, carried out by the address field.
    struct Actions {
        std::function<void(const std::string& target)> select;  // write it, no query
        std::function<void(const std::string& target)> open;    // write it and press Enter
        std::function<void(const std::string& gameId)> openGame;
        std::function<void(const std::string& url, const std::string& title)> deleteRow;
    };

    explicit CAddressDropDownWnd(Actions actions);
    ~CAddressDropDownWnd() override;

    std::string GetWindowClassName() const override { return "AddressDropDownWnd"; }
    std::string GetSkinFile() const override { return "pop_address_bar.xml"; }
    UI::Control* CreateControl(std::string_view className) override;
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    // Fills the history rows with `rows` (at most 9), hiding the rest.
    void SetHistoryRows(const std::vector<Url>& rows,
                        const std::function<std::string(const std::string&)>& iconFor);
    void SetKeyword(const std::string& keyword, const std::string& engineName,
                    const std::string& searchTarget);
    // Fills and shows the game rows; `iconFor` gives each game's icon file.
    void SetGameRows(const std::vector<GameSuggestion>& games,
                     const std::function<std::string(const GameSuggestion&)>& iconFor);
    // A game's icon file is ready.
    void RefreshGameIcon(const std::string& iconFile);

    // Up, Down, Tab (Shift+Tab acts as Up): the nearest shown row above or below.
    void OnKey(unsigned keyval, bool shift);

    // The pop-up's height for its shown rows.
    int ContentHeight() const;
    // Places the pop-up at (x, y) of the window it is embedded in, `width` wide,
    // as tall as its rows.
    void Place(int x, int y, int width);

    const std::string& SelectedGameId() const { return selectedGameId_; }
    // For tests: the rows in list order.
    UI::List* GetList() const { return list_; }
    std::size_t ShownHistoryRows() const { return shownHistory_; }
    std::size_t ShownGameRows() const { return shownGames_; }

  private:
    static void parent_allocate_cb(GtkWidget* parent, GdkRectangle* at, gpointer self);
    std::string TargetOf(UI::Control* row);
    void OnItemSelect(int index);
    void OnItemClick(UI::Control* row);

    Actions actions_;
    UI::List* list_ = nullptr;
    std::vector<CAddrListItem*> history_;
    CSearchItem* search_ = nullptr;
    std::vector<CGameItem*> games_;
    std::size_t shownHistory_ = 0;
    std::size_t shownGames_ = 0;
    int gameAreaHeight_ = 0;
    std::string selectedGameId_;
    int x_ = 0, y_ = 0, width_ = 0;
    gulong parentAllocateHandler_ = 0;
};

}  // namespace Lumoba::AddressBar
