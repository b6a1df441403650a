#pragma once
// The rows of the account folder's two lists, each built from its own layout
// file with the sub-controls "icon", "title" and "tool":
//   CAccountGroupElement   "AccountGroupElement"   ui_account_folder_account_group.xml
//   CAccountElement        "AccountElement"        ui_account_folder_account.xml
//   CFavoritesGroupElement "FavoritesGroupElement" ui_account_folder_favorites_group.xml
//   CFavoritesElement      "FavoritesElement"      ui_account_folder_favorites.xml
// A row's tag is the tag of its record in the account model. Every row offers
// the interface "updateData": UpdateData shows the record's title again (and an
// account row's "userName" label the account's user name). Group
// rows show ACCOUNT_FOLDER_BTN_EXPAND.png while expanded and
// ACCOUNT_FOLDER_BTN_UNEXPAND.png while collapsed; account and favorite rows
// show the site's cached icon when there is one, else the default icon.
//
//   AccountElementBuilder builder(skinFolder);
//   auto row = builder.Make(FolderElementKind::Account);   // throws LayoutError
//   row->UpdateData(record, iconFile);
#include <json/value.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/layout_builder.h"
#include "ui/layout_node.h"
#include "ui/list.h"

namespace Lumoba::Frame {

enum class FolderElementKind { AccountGroup, Account, FavoritesGroup, Favorites };

inline constexpr const char* kGroupExpandedImage = "ACCOUNT_FOLDER_BTN_EXPAND.png";
inline constexpr const char* kGroupCollapsedImage = "ACCOUNT_FOLDER_BTN_UNEXPAND.png";

class CFolderElement : public UI::ListContainerElement {
  public:
    explicit CFolderElement(FolderElementKind kind) : kind_(kind) {}
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    FolderElementKind Kind() const { return kind_; }
    bool IsGroup() const {
        return kind_ == FolderElementKind::AccountGroup ||
               kind_ == FolderElementKind::FavoritesGroup;
    }
    // Shows the record's "title" (and an account's "userName"); `iconFile` (account and favorite
    // rows) is the site's cached icon, empty for the default icon.
    void UpdateData(const Json::Value& record, const std::string& iconFile = {});

    // Group rows: expanded (the icon says which).
    bool IsExpanded() const { return expanded_; }
    void SetExpanded(bool expanded);

  private:
    UI::Control* Sub(std::string_view name);

    FolderElementKind kind_;
    bool expanded_ = true;
};

class CAccountGroupElement : public CFolderElement {
  public:
    CAccountGroupElement() : CFolderElement(FolderElementKind::AccountGroup) {}
};
class CAccountElement : public CFolderElement {
  public:
    CAccountElement() : CFolderElement(FolderElementKind::Account) {}
};
class CFavoritesGroupElement : public CFolderElement {
  public:
    CFavoritesGroupElement() : CFolderElement(FolderElementKind::FavoritesGroup) {}
};
class CFavoritesElement : public CFolderElement {
  public:
    CFavoritesElement() : CFolderElement(FolderElementKind::Favorites) {}
};

// The builder callback of the four layout files: their custom root tags become
// the element classes; nullptr for any other name.
UI::Control* AccountsBuilderCallBack(std::string_view className);

// The layout file of a kind of row.
const char* ElementLayoutFile(FolderElementKind kind);

// Makes rows; each layout file is read once.
class AccountElementBuilder {
  public:
    explicit AccountElementBuilder(std::filesystem::path skinFolder);
    // Throws UI::LayoutError when the layout is missing or its root is not the
    // kind's element class.
    std::unique_ptr<CFolderElement> Make(FolderElementKind kind);

  private:
    std::filesystem::path skinFolder_;
    std::array<std::optional<UI::LayoutNode>, 4> layouts_;
};

// The cached icon file of the site of `url` in `iconFolder` (the page icon
// store keeps a site's root icon under the SHA-1 of its address), or an empty
// string when none is stored.
std::string SiteIconFile(const std::filesystem::path& iconFolder, std::string_view url);

// The row (element) a control belongs to, or nullptr.
CFolderElement* OwningFolderElement(UI::Control* control);

}  // namespace Lumoba::Frame
