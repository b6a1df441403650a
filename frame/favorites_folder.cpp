/*
 * Shows the shortcut files of a favourites folder as group and favourite rows in one list of a
 * window, and handles that list's clicks, delete buttons, import and search. Rebuild reads
 * entries_ and the matching paths_ from the folder, makes a row for each entry, and keys the rows
 * the list accepted by entry tag in rows_. Notifications carry that tag back, and Find and Element
 * turn it into the entry and the row. Filtering and collapsing only recompute visibility from
 * filter_ and collapsed_, while deleting, adding and importing change the disk first and then
 * rebuild. Questions and notices go through the FavoritesActions callbacks when they are set, and
 * otherwise through modal message boxes on the window.
 */
#include "frame/favorites_folder.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "accounts/favorites_list.h"
#include "accounts/internet_shortcut.h"
#include "app/core_client_call.h"
#include "dialogs/my_message_box.h"
#include "frame/folder_search.h"
#include "platform/paths.h"
#include "ui/deferred_call.h"
#include "ui/layout_error.h"

namespace Lumoba::Frame {

namespace fs = std::filesystem;
using Accounts::AccountEntry;
using Accounts::EntryKind;

namespace {

// A missing or non-string member gives an empty string, so a record without "url" or "title" still
// builds a row and is searched on what it has.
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
    // Invalid UTF-8 sequences in the received bytes are replaced, so the prompt and the shortcut
    // name always get valid text.
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return valid ? std::string(valid) : std::string();
}

// One zero-padded field of the 1026 record.
std::string_view Field(std::string_view record, std::size_t index) {
    const std::size_t size = App::Core_ClientCall::kFavouriteFieldBytes;
    // Field `index` starts at index × kFavouriteFieldBytes and ends at its first NUL; if the field
    // has no NUL, all of it is kept.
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
    // Both row subscriptions listen under an empty name and check the sender's owning list, so
    // rows of other lists in this window are ignored. The row's tag is the entry tag set in
    // Rebuild.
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
    subscriptions_.push_back(window_.OnNotify(kClick, "deleteItem", [this](UI::Notification& n) {
        CFolderElement* element = OwningFolderElement(n.sender);
        if (!element || element->GetOwnerList() != list_) return;
        const int tag = static_cast<int>(element->GetTag());
        // The delete is deferred because DeleteFavorite ends in Rebuild, which removes every row,
        // including the one whose button is sending this notification.
        Defer([this, tag] { DeleteFavorite(tag); });
    }));
    subscriptions_.push_back(
        window_.OnNotify(kTextChanged, "accountFolderSearchEdit",
                         [this](UI::Notification& n) { SetFilter(n.sender->GetText()); }));
    subscriptions_.push_back(
        window_.OnNotify(kClick, "accountFolderSearchButton", [this](UI::Notification&) {
            if (auto* edit = window_.FindControl("accountFolderSearchEdit"))
                SetFilter(edit->GetText());
        }));
}

FavoritesFolder::~FavoritesFolder() {
    *alive_ = false;
    for (int id : subscriptions_) window_.RemoveNotify(id);
}

void FavoritesFolder::Defer(std::function<void()> action) {
    UI::DeferWhileAlive("FavoritesFolder::Defer", alive_, std::move(action));
}

// This is a linear search of entries_, and the pointer it returns holds only until the next
// Rebuild replaces entries_.
const AccountEntry* FavoritesFolder::Find(int tag) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [tag](const AccountEntry& e) { return e.tag == tag; });
    return it == entries_.end() ? nullptr : &*it;
}

CFolderElement* FavoritesFolder::Element(int tag) const {
    // Returns null for an entry whose row could not be built or was refused by the list.
    auto it = rows_.find(tag);
    return it == rows_.end() ? nullptr : it->second;
}

void FavoritesFolder::Rebuild() {
    // paths_ is filled alongside entries_, one path per entry at the same index, and
    // DeleteFavorite relies on that pairing.
    entries_ = Accounts::BuildFavoritesList(folder_, &paths_);
    // The list owns the rows; rows_ holds raw pointers into it and is cleared together with it so
    // that no pointer dangles.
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
            // A row that cannot be built is skipped; its entry stays in entries_ without a row,
            // and Element returns null for it.
            continue;
        }
        row->SetTag(static_cast<std::uintptr_t>(entry.tag));
        row->UpdateData(
            entry.record,
            group ? std::string() : SiteIconFile(iconFolder_, StringMember(entry.record, "url")));
        // Groups are the folders on disk: they are changed there, not in the list.
        if (group)
            if (auto* tool = UI::WindowImplBase::FindSubControl(row.get(), "tool"))
                tool->SetVisible(false);
        CFolderElement* element = row.get();
        // Only rows that the list accepted are recorded.
        if (list_->Add(std::move(row))) rows_[entry.tag] = element;
    }
    // Reapplies the current filter and the collapsed groups to the new rows.
    UpdateVisibility();
}

bool FavoritesFolder::Matches(const AccountEntry& entry) const {
    if (filter_.empty()) return true;
    std::string text = StringMember(entry.record, "title");
    // Groups match on their title, favourites on title and address joined by a newline. For
    // example, filter "exam" finds a favourite titled "Example".
    if (entry.kind != EntryKind::Group) text += "\n" + StringMember(entry.record, "url");
    return CaseFold(text).find(filter_) != std::string::npos;
}

void FavoritesFolder::UpdateVisibility() {
    // entries_ is walked one group at a time: the entry at i is taken as the group, and the
    // following non-group entries up to the next group at j are its favourites.
    for (std::size_t i = 0; i < entries_.size();) {
        const AccountEntry& group = entries_[i];
        // Collapsed state is kept by title, so it survives Rebuild, and groups with the same title
        // share it.
        const bool expanded = !collapsed_.count(group.title);
        const bool groupMatches = Matches(group);
        bool anyFavorite = false;
        std::size_t j = i + 1;
        for (; j < entries_.size() && entries_[j].kind != EntryKind::Group; ++j) {
            // When the group's title matches, every favourite in it counts as a match.
            const bool matches = groupMatches || Matches(entries_[j]);
            anyFavorite = anyFavorite || matches;
            // A search shows what it found, even in a collapsed group.
            const bool show = matches && (expanded || !filter_.empty());
            // SetVisible is called only when the visibility actually changes.
            if (CFolderElement* row = Element(entries_[j].tag); row && row->IsOwnVisible() != show)
                row->SetVisible(show);
        }
        if (CFolderElement* row = Element(group.tag)) {
            row->SetExpanded(expanded);
            // For example, with filter "news" and collapsed group "Work", the group's favourite
            // "News" is shown, and so is the group itself, because one of its favourites matched.
            const bool show = groupMatches || anyFavorite;
            if (row->IsOwnVisible() != show) row->SetVisible(show);
        }
        i = j;
    }
}

void FavoritesFolder::SetFilter(const std::string& text) {
    std::string folded = SearchKey(text);
    // An unchanged key, as when only a trailing blank is typed, skips the walk.
    if (folded == filter_) return;
    filter_ = std::move(folded);
    UpdateVisibility();
}

bool FavoritesFolder::DeleteFavorite(int tag) {
    const AccountEntry* entry = Find(tag);
    if (!entry || entry->kind != EntryKind::Account) return false;
    // The entry's index in entries_ picks its file from the parallel paths_.
    const auto index = static_cast<std::size_t>(entry - entries_.data());
    if (index >= paths_.size()) return false;
    // The path is copied before the question is asked, so it stays valid even if paths_ is
    // replaced while the box is open.
    const fs::path file = paths_[index];
    bool agreed = false;
    if (actions_.confirm) {
        agreed = actions_.confirm(kDeleteFavoriteText);
    } else {
        int result = -1;
        try {
            Dialog::MyMessageBox box(window_.GetGtkWindow(), 1, kDeleteFavoriteText, &result, 0);
        } catch (const UI::LayoutError& e) {
            g_warning("favorites: message box: %s", e.what());
        }
        // Only answer 0 agrees; a box that could not be built leaves -1, which counts as no.
        agreed = result == 0;
    }
    if (!agreed) return false;
    std::error_code ec;
    const bool removed = fs::remove(file, ec);
    if (!removed) g_warning("favorites: cannot delete %s: %s", file.c_str(), ec.message().c_str());
    // The list is rebuilt even when removal failed, so it follows the disk either way.
    Rebuild();
    return removed;
}

void FavoritesFolder::ToggleGroup(int tag) {
    const AccountEntry* entry = Find(tag);
    if (!entry || entry->kind != EntryKind::Group) return;
    // erase returns 0 when the title was not collapsed, and in that case the title is inserted
    // instead.
    if (!collapsed_.erase(entry->title)) collapsed_.insert(entry->title);
    UpdateVisibility();
}

bool FavoritesFolder::OpenFavorite(int tag) {
    const AccountEntry* entry = Find(tag);
    if (!entry || entry->kind != EntryKind::Account) return false;
    const std::string url = StringMember(entry->record, "url");
    // Nothing opens without an address or without an openAddress action.
    if (url.empty() || !actions_.openAddress) return false;
    // A shortcut file may hold any address; only web pages are opened, never a
    // local file, a script or another program's scheme.
    if (!IsWebAddress(url)) {
        g_message("favorites: \"%s\" is not a web page; not opened",
                  StringMember(entry->record, "title").c_str());
        Tell(kNotAWebPageText);
        return false;
    }
    actions_.openAddress(url);
    return true;
}

void FavoritesFolder::Tell(const std::string& text) {
    if (actions_.notice) {
        actions_.notice(text);
        return;
    }
    int result = -1;
    try {
        Dialog::MyMessageBox box(window_.GetGtkWindow(), 2, text, &result, 1);
    } catch (const UI::LayoutError& e) {
        g_warning("favorites: message box: %s", e.what());
    }
}

Accounts::ImportReport FavoritesFolder::Import() {
    // The sources come from the bookmarkSources action when it is set, and otherwise from the
    // browsers found under the home and user config folders.
    const std::vector<Accounts::BookmarkSource> sources =
        actions_.bookmarkSources
            ? actions_.bookmarkSources()
            : Accounts::FindBrowserBookmarks(g_get_home_dir(), Platform::UserConfigHome());
    const Accounts::ImportReport report = Accounts::ImportBookmarks(folder_, sources);
    g_message("favorites: imported %zu bookmarks from %zu sources (%zu known, %zu not written)",
              report.written, sources.size(), report.known, report.failed);
    // The list is rebuilt before the user is told, so it already shows the imported pages behind
    // the notice.
    Rebuild();
    std::string text;
    // The notice either says that no source was found, or gives the written count, with the failed
    // count appended only when it is nonzero.
    if (sources.empty()) {
        text = "<c #666666>没有找到其他浏览器的收藏</c>";
    } else {
        text = "<c #666666>已导入 " + std::to_string(report.written) + " 个网页</c>";
        if (report.failed)
            text += "<c #666666>，" + std::to_string(report.failed) + " 个未能保存</c>";
    }
    Tell(text);
    return report;
}

bool FavoritesFolder::AddFavourite(const std::string& url, const std::string& title) {
    if (!IsWebAddress(url)) {
        g_message("favorites: %s is not a web page; not added", url.c_str());
        return false;
    }
    // One prompt at a time: a second request while the user answers the first
    // (the shortcut pressed twice) is refused.
    if (prompting_) {
        g_message("favorites: %s not added, another page is being added", url.c_str());
        return false;
    }
    const std::vector<Accounts::FavoritesGroupFolder> groups =
        Accounts::FavoritesGroupFolders(folder_);
    std::vector<std::string> titles;
    for (const auto& g : groups) titles.push_back(g.title);

    std::optional<Dialog::FavoriteChoice> choice;
    g_debug("favorites: asking where to keep %s", url.c_str());
    {
        // Sets prompting_ for as long as the prompt is open and clears it on every exit, including
        // a thrown exception.
        struct Prompting {
            bool& flag;
            explicit Prompting(bool& f) : flag(f) { flag = true; }
            ~Prompting() { flag = false; }
        } prompting(prompting_);
        if (actions_.prompt) {
            choice = actions_.prompt(title, url, titles);
        } else {
            try {
                Dialog::CAddFavorite dlg(window_.GetGtkWindow(), title, url, titles);
                dlg.CenterWindow();
                // Only a confirmed dialog gives a choice; any other close leaves choice empty, and
                // the add is refused.
                if (dlg.ShowModal() == Dialog::CAddFavorite::kConfirmed) choice = dlg.Result();
            } catch (const UI::LayoutError& e) {
                g_warning("favorites: the add prompt: %s", e.what());
            }
        }
    }
    if (!choice) return false;
    // A negative or out-of-range group falls back to the first. For example, group 5 of 3 groups
    // writes into group 0.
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
    // The record must be exactly two fields, the address and then the title; any other size is
    // answered with 0.
    if (payload.size() != 2 * App::Core_ClientCall::kFavouriteFieldBytes) {
        g_message("favorites: an add-favourite record of %zu bytes ignored", payload.size());
        return 0;
    }
    // The bool result becomes the sender's answer, 1 only when the shortcut was written.
    return AddFavourite(ValidText(Field(payload, 0)), ValidText(Field(payload, 1))) ? 1 : 0;
}

}  // namespace Lumoba::Frame
