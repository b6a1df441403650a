#pragma once
// The icons of history rows. A page's icon is known once its tab reported it
// (the cached icon file); the last one reported for each host is remembered for
// this run. Otherwise the host's "/favicon.ico", when the browser host's icon
// cache holds it (files named by the SHA-1 of the icon address), is used.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Lumoba::AddressBar {

class HistoryIcons {
  public:
    explicit HistoryIcons(std::filesystem::path iconFolder) : iconFolder_(std::move(iconFolder)) {}

    // A tab showing `pageUrl` reported the icon file `iconFile`.
    void NoteTabIcon(std::string_view pageUrl, const std::string& iconFile);
    // The icon file for a history row; empty when none is known (the row shows the
    // default icon) or the address cannot be parsed.
    std::string IconFor(std::string_view pageUrl) const;

  private:
    std::filesystem::path iconFolder_;
    std::map<std::string, std::string> byHost_;
};

}  // namespace Lumoba::AddressBar
