#pragma once
// The icons of history rows. A page's icon is known once its tab reported it
// (the cached icon file), and so is the last icon reported for each host; both
// are kept in the page icon table (when there is one) for later starts. A row
// shows its page's own icon, else its host's, else the host's "/favicon.ico"
// when the browser host's icon cache holds it (files named by the SHA-1 of the
// icon address). A file remembered from an earlier start that is gone no longer
// counts.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "addressbar/page_icon_table.h"

namespace Lumoba::AddressBar {

class HistoryIcons {
  public:
    explicit HistoryIcons(std::filesystem::path iconFolder) : iconFolder_(std::move(iconFolder)) {}

    // Where icons are kept across starts (may be nullptr; must outlive this).
    void SetTable(PageIconTable* table) { table_ = table; }
    // A tab showing `pageUrl` reported the icon file `iconFile`.
    void NoteTabIcon(std::string_view pageUrl, const std::string& iconFile);
    // The icon file for a history row; empty when none is known (the row shows the
    // default icon) or the address cannot be parsed.
    std::string IconFor(std::string_view pageUrl) const;

  private:
    std::string Known(const std::map<std::string, std::string>& memory,
                      const std::string& key) const;

    std::filesystem::path iconFolder_;
    PageIconTable* table_ = nullptr;
    std::map<std::string, std::string> byPage_;
    std::map<std::string, std::string> byHost_;
};

}  // namespace Lumoba::AddressBar
