#pragma once
// The favorites page of the account folder panel ("accountFolderWebPageList"):
// the shortcut files of the favourites folder (accounts/favorites_list.h) shown
// as favorites group and favorite rows. The list is read when the panel is made
// and again whenever a favourite is added or other browsers' bookmarks are
// imported ("accountFolderImportIeFavorites"). Clicking a group row expands or
// collapses it; double-clicking a favorite opens its address in a new tab (only an
// http or https address: any other is refused with a notice); its
// "deleteItem" button deletes its shortcut file after asking. The panel's search
// box filters the rows as it does the accounts (title and address, ignoring case).
//
// Adding a favourite (copy-data 1026 from a tab: Ctrl+D in a page, or the page
// bridge's "addFavorite"): the prompt asks for the name and the group; the page
// is written as a shortcut into that group's folder, the list shows it at once,
// and the sender's answer is 1 only when the file was written.
//
//   FavoritesFolder favorites(window, list, dataFolder / "favorites", actions);
//   favorites.Rebuild();
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounts/account_model.h"
#include "accounts/browser_bookmarks.h"
#include "dialogs/c_add_favorite.h"
#include "frame/account_elements.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {

struct FavoritesActions {
    // Opens an address in a new tab.
    std::function<void(const std::string& url)> openAddress;
    // Asks for the name and group of a new favourite (std::nullopt: cancelled);
    // by default the add-to-favourites prompt, modal on the window.
    std::function<std::optional<Dialog::FavoriteChoice>(
        const std::string& title, const std::string& url, const std::vector<std::string>& groups)>
        prompt;
    // The other browsers' bookmarks; by default those of this user's home.
    std::function<std::vector<Accounts::BookmarkSource>()> bookmarkSources;
    // Tells the user how an import went; by default a message box.
    std::function<void(const std::string& text)> notice;
    // Asks a yes/no question (true: yes); by default a modal message box.
    std::function<bool(const std::string& text)> confirm;
};

class FavoritesFolder {
  public:
    static constexpr const char* kDeleteFavoriteText =
        "<c #666666>您确定要删除该网页？<n>删除后将不可恢复</c>";
    static constexpr const char* kNotAWebPageText =
        "<c #666666>该收藏不是网页地址（http 或 https），不能打开</c>";

    // Throws UI::LayoutError when the window has no "accountFolderWebPageList".
    FavoritesFolder(UI::WindowImplBase& window, std::filesystem::path folder,
                    std::filesystem::path iconFolder, FavoritesActions actions);
    ~FavoritesFolder();
    FavoritesFolder(const FavoritesFolder&) = delete;
    FavoritesFolder& operator=(const FavoritesFolder&) = delete;

    // Reads the favourites folder again and shows it.
    void Rebuild();
    // Imports the other browsers' bookmarks, then rebuilds; returns what was written.
    Accounts::ImportReport Import();
    // Copy-data 1026: the page `url` titled `title`, after the prompt. True when
    // its shortcut was written.
    bool AddFavourite(const std::string& url, const std::string& title);
    // The 4096-byte record of copy-data 1026: the sender's answer (1 written).
    Platform::LRESULT OnAddFavouriteRecord(std::string_view payload);

    void ToggleGroup(int tag);
    // Opens favorite `tag` in a new tab; a favorite whose address is not an http or
    // https one is refused and the user told. True when it was opened.
    bool OpenFavorite(int tag);
    // Deletes the shortcut of favorite `tag` when the user agrees; true when deleted.
    bool DeleteFavorite(int tag);
    // Shows only the rows matching `text` (empty: every row).
    void SetFilter(const std::string& text);

    const std::filesystem::path& Folder() const { return folder_; }
    const std::vector<Accounts::AccountEntry>& Entries() const { return entries_; }
    CFolderElement* Element(int tag) const;

  private:
    void UpdateVisibility();
    // Shows `text` (markup) to the user: the notice action, else a message box.
    void Tell(const std::string& text);
    const Accounts::AccountEntry* Find(int tag) const;
    bool Matches(const Accounts::AccountEntry& entry) const;
    // Runs `action` from the main loop, after the notification being handled is
    // over (the action rebuilds the rows, the sender's among them).
    void Defer(std::function<void()> action);

    UI::WindowImplBase& window_;
    std::filesystem::path folder_;
    std::filesystem::path iconFolder_;
    FavoritesActions actions_;
    AccountElementBuilder builder_;
    UI::List* list_;
    std::vector<Accounts::AccountEntry> entries_;
    std::vector<std::filesystem::path> paths_;  // each entry's file or folder
    std::string filter_;                        // case-folded
    bool prompting_ = false;                    // the add prompt is open
    std::unordered_map<int, CFolderElement*> rows_;
    std::set<std::string> collapsed_;  // titles of collapsed groups
    std::vector<int> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Lumoba::Frame
