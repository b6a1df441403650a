#pragma once
// The sites whose pages may open new windows without the user's click, and how a
// page's address names its site. The main process keeps the list the user built
// (one "允许" per site) in a file of the data folder and sends it to every tab
// process, which decides on each new window a page asks for.
//
//   auto site = PopupSiteOf("https://Games.example:8443/play?x=1");
//   // "https://games.example:8443"
//   PopupSiteList sites = PopupSiteList::Load(file);
//   if (site && sites.Add(*site)) sites.Save(file);
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Lumoba::App {

// Longest site name kept (bytes): a scheme, a host name and a port.
inline constexpr std::size_t kMaxPopupSiteBytes = 300;
// Most sites kept; a site beyond them is not added.
inline constexpr std::size_t kMaxPopupSites = 500;
// Largest list file read.
inline constexpr std::size_t kMaxPopupSitesFileBytes = 256u << 10;

// "scheme://host[:port]" of an http or https address, scheme and host in lower
// case, the port only when the address names one other than the scheme's own
// (80, 443); std::nullopt for any other
// address or a site name longer than kMaxPopupSiteBytes.
std::optional<std::string> PopupSiteOf(std::string_view address);

class PopupSiteList {
  public:
    PopupSiteList() = default;

    // The sites of a JSON array of strings; entries that are not site names as
    // PopupSiteOf gives them are skipped, and at most kMaxPopupSites are taken.
    // std::nullopt when the text is not a JSON array.
    static std::optional<PopupSiteList> FromJson(std::string_view text);
    // The list file; a missing, unreadable or damaged file gives an empty list.
    static PopupSiteList Load(const std::filesystem::path& file);

    // Compact JSON array, in sorted order.
    std::string ToJson() const;
    // Writes the list atomically (0600); false when it could not be written.
    bool Save(const std::filesystem::path& file) const;

    bool Contains(const std::string& site) const { return sites_.count(site) != 0; }
    // False when `site` is not a site name, is there already, or the list is full.
    bool Add(const std::string& site);
    std::size_t Size() const { return sites_.size(); }

  private:
    std::set<std::string> sites_;
};

}  // namespace Lumoba::App
