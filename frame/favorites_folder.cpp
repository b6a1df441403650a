#include "frame/favorites_folder.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "accounts/favorites_list.h"
#include "accounts/internet_shortcut.h"
#include "app/core_client_call.h"
#include "dialogs/my_message_box.h"
#include "platform/paths.h"
#include "ui/layout_error.h"

namespace Lumoba::Frame {

namespace fs = std::filesystem;
using Accounts::AccountEntry;
using Accounts::EntryKind;

namespace {

std::string StringMember(const Json::Value& record, const char* name) {
    const Json::Value& v = record[name];
    return v.isString() ? v.asString() : std::string();
}

// Only pages of the web are kept as favourites: a shortcut to a script or a
// local file would run or open it when the favourite is opened.
bool IsWebAddress(std::string_view url) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (url.size() > scheme.size() &&
            g_ascii_strncasecmp(url.data(), scheme.data(), scheme.size()) == 0)
            return true;
    }
    return false;
}

std::string ValidText(std::string_view text) {
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid ? std::string(valid) : std::string();
}

// One zero-padded field of the 1026 record.
std::string_view Field(std::string_view record, std::size_t index) {
    const std::size_t size = App::Core_ClientCall::kFavouriteFieldBytes;
    std::string_view field = record.substr(index * size, size);
    return field.substr(0, field.find('\0'));
}

}  // namespace

FavoritesFolder::FavoritesFolder(UI::WindowImplBase& window, fs::path folder, fs::path iconFolder,
                                 FavoritesActions actions)
    : window_(window),
      folder_(std::move(folder)),
      iconFolder_(std::move(iconFolder)),
      actions_(std::move(actions)),
      builder_(window.GetSkinFolder()),
      list_(&window.RequireControl<UI::List>("accountFolderWebPageList")) {
    using namespace UI::NotifyType;
    subscriptions_.push_back(window_.OnNotify(kItemClick, "", [this](UI::Notification& n) {
        auto* element = dynamic_cast<CFolderElement*>(n.sender);
        if (element && element->IsGroup() && element->GetOwnerList() == list_)
            ToggleGroup(static_cast<int>(element->GetTag()));
    }));
    subscriptions_.push_back(window_.OnNotify(kItemActivate, "", [this](UI::Notification& n) {
        auto* element = dynamic_cast<CFolderElement*>(n.sender);
        if (element && element->Kind() == FolderElementKind::Favorites &&
            element->GetOwnerList() == list_)
            OpenFavorite(static_cast<int>(element->GetTag()));
    }));
    subscriptions_.push_back(window_.OnNotify(kClick, "accountFolderImportIeFavorites",
                                              [this](UI::Notification&) { Import(); }));
}

FavoritesFolder::~FavoritesFolder() {
    for (int id : subscriptions_) window_.RemoveNotify(id);
}

CFolderElement* FavoritesFolder::Element(int tag) const {
    auto it = rows_.find(tag);
    return it == rows_.end() ? nullptr : it->second;
}

void FavoritesFolder::Rebuild() {
    entries_ = Accounts::BuildFavoritesList(folder_);
    list_->RemoveAll();
    rows_.clear();
    for (const AccountEntry& entry : entries_) {
        const bool group = entry.kind == EntryKind::Group;
        std::unique_ptr<CFolderElement> row;
        try {
            row = builder_.Make(group ? FolderElementKind::FavoritesGroup
                                      : FolderElementKind::Favorites);
        } catch (const UI::LayoutError& e) {
            g_warning("favorites: no row for entry %d: %s", entry.tag, e.what());
            continue;
        }
        row->SetTag(static_cast<std::uintptr_t>(entry.tag));
        row->UpdateData(
            entry.record,
            group ? std::string() : SiteIconFile(iconFolder_, StringMember(entry.record, "url")));
        CFolderElement* element = row.get();
        if (list_->Add(std::move(row))) rows_[entry.tag] = element;
    }
    UpdateVisibility();
}

void FavoritesFolder::UpdateVisibility() {
    bool expanded = true;
    for (const AccountEntry& entry : entries_) {
        CFolderElement* row = Element(entry.tag);
        if (entry.kind == EntryKind::Group) {
            expanded = !collapsed_.count(entry.title);
            if (row) row->SetExpanded(expanded);
        } else if (row && row->IsOwnVisible() != expanded) {
            row->SetVisible(expanded);
        }
    }
}

void FavoritesFolder::ToggleGroup(int tag) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [tag](const AccountEntry& e) { return e.tag == tag; });
    if (it == entries_.end() || it->kind != EntryKind::Group) return;
    if (!collapsed_.erase(it->title)) collapsed_.insert(it->title);
    UpdateVisibility();
}

bool FavoritesFolder::OpenFavorite(int tag) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [tag](const AccountEntry& e) { return e.tag == tag; });
    if (it == entries_.end() || it->kind != EntryKind::Account) return false;
    const std::string url = StringMember(it->record, "url");
    if (url.empty() || !actions_.openAddress) return false;
    actions_.openAddress(url);
    return true;
}

Accounts::ImportReport FavoritesFolder::Import() {
    const std::vector<Accounts::BookmarkSource> sources =
        actions_.bookmarkSources
            ? actions_.bookmarkSources()
            : Accounts::FindBrowserBookmarks(g_get_home_dir(), Platform::UserConfigHome());
    const Accounts::ImportReport report = Accounts::ImportBookmarks(folder_, sources);
    g_message("favorites: imported %zu bookmarks from %zu sources (%zu known, %zu not written)",
              report.written, sources.size(), report.known, report.failed);
    Rebuild();
    std::string text;
    if (sources.empty()) {
        text = "<c #666666>没有找到其他浏览器的收藏</c>";
    } else {
        text = "<c #666666>已导入 " + std::to_string(report.written) + " 个网页</c>";
        if (report.failed)
            text += "<c #666666>，" + std::to_string(report.failed) + " 个未能保存</c>";
    }
    if (actions_.notice) {
        actions_.notice(text);
    } else {
        int result = -1;
        try {
            Dialog::MyMessageBox box(window_.GetGtkWindow(), 2, text, &result, 1);
        } catch (const UI::LayoutError& e) {
            g_warning("favorites: message box: %s", e.what());
        }
    }
    return report;
}

bool FavoritesFolder::AddFavourite(const std::string& url, const std::string& title) {
    if (!IsWebAddress(url)) {
        g_message("favorites: %s is not a web page; not added", url.c_str());
        return false;
    }
    const std::vector<Accounts::FavoritesGroupFolder> groups =
        Accounts::FavoritesGroupFolders(folder_);
    std::vector<std::string> titles;
    for (const auto& g : groups) titles.push_back(g.title);

    std::optional<Dialog::FavoriteChoice> choice;
    if (actions_.prompt) {
        choice = actions_.prompt(title, url, titles);
    } else {
        try {
            Dialog::CAddFavorite dlg(window_.GetGtkWindow(), title, url, titles);
            dlg.CenterWindow();
            if (dlg.ShowModal() == Dialog::CAddFavorite::kConfirmed) choice = dlg.Result();
        } catch (const UI::LayoutError& e) {
            g_warning("favorites: the add prompt: %s", e.what());
        }
    }
    if (!choice) return false;
    const std::size_t group =
        choice->group >= 0 && static_cast<std::size_t>(choice->group) < groups.size()
            ? static_cast<std::size_t>(choice->group)
            : 0;
    const auto file = Accounts::WriteFavoriteShortcut(groups[group].folder, choice->name, url);
    if (!file) {
        g_warning("favorites: cannot write the favourite %s into %s", url.c_str(),
                  groups[group].folder.c_str());
        return false;
    }
    g_message("favorites: added %s", file->filename().c_str());
    Rebuild();
    return true;
}

Platform::LRESULT FavoritesFolder::OnAddFavouriteRecord(std::string_view payload) {
    if (payload.size() != 2 * App::Core_ClientCall::kFavouriteFieldBytes) {
        g_message("favorites: an add-favourite record of %zu bytes ignored", payload.size());
        return 0;
    }
    return AddFavourite(ValidText(Field(payload, 0)), ValidText(Field(payload, 1))) ? 1 : 0;
}

}  // namespace Lumoba::Frame
