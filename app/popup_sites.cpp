/*
 * Reduces a page address to its lower-case scheme, host and non-default port, and keeps a sorted
 * set of such names that is read from and written to a JSON array file. Add accepts only names
 * already in PopupSiteOf's form, so a name loaded from the file and one added at run time pass the
 * same check and the same cap.
 */
#include "app/popup_sites.h"

#include <glib.h>
#include <json/value.h>

#include "platform/atomic_file.h"
#include "platform/json_text.h"

namespace Lumoba::App {

std::optional<std::string> PopupSiteOf(std::string_view address) {
    if (address.empty() || address.size() > (64u << 10)) return std::nullopt;
    const std::string text(address);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) return std::nullopt;
    g_autofree char* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
    const std::string_view s(scheme);
    if (s != "http" && s != "https") return std::nullopt;
    const char* host = g_uri_get_host(uri);
    if (!host || !*host) return std::nullopt;
    g_autofree char* lowerHost = g_ascii_strdown(host, -1);
    std::string site = std::string(s) + "://";
    // An IPv6 address is written in brackets, as in the address.
    if (std::string_view(lowerHost).find(':') != std::string_view::npos)
        site += "[" + std::string(lowerHost) + "]";
    else
        site += lowerHost;
    // The scheme's own port is the same site as no port.
    const int port = g_uri_get_port(uri);
    const int ownPort = s == "http" ? 80 : 443;
    if (port > 0 && port != ownPort) site += ":" + std::to_string(port);
    if (site.size() > kMaxPopupSiteBytes) return std::nullopt;
    return site;
}

std::optional<PopupSiteList> PopupSiteList::FromJson(std::string_view text) {
    const auto json = Platform::ParseJson(text, {kMaxPopupSitesFileBytes, 4});
    if (!json || !json->isArray()) return std::nullopt;
    PopupSiteList list;
    for (const Json::Value& entry : *json) {
        // The cap is checked before each entry, so a longer file still yields at most
        // kMaxPopupSites valid sites.
        if (list.Size() >= kMaxPopupSites) break;
        if (entry.isString()) list.Add(entry.asString());
    }
    return list;
}

PopupSiteList PopupSiteList::Load(const std::filesystem::path& file) {
    const auto text = Platform::ReadWholeFile(file, kMaxPopupSitesFileBytes);
    // A file that cannot be read gives an empty list without a message; only text that is not a
    // JSON array is reported.
    if (!text) return {};
    auto list = FromJson(*text);
    if (!list) {
        g_message("pop-up sites: %s is not a list of sites; starting without one", file.c_str());
        return {};
    }
    return std::move(*list);
}

std::string PopupSiteList::ToJson() const {
    Json::Value array(Json::arrayValue);
    for (const std::string& site : sites_) array.append(site);
    return Platform::CompactJson(array);
}

bool PopupSiteList::Save(const std::filesystem::path& file) const {
    return Platform::WriteFileAtomically(file, ToJson() + "\n");
}

bool PopupSiteList::Add(const std::string& site) {
    // Only names exactly as PopupSiteOf writes them: one site, one spelling.
    const auto normal = PopupSiteOf(site);
    if (!normal || *normal != site || sites_.size() >= kMaxPopupSites) return false;
    // insert's second member is false for a site already in the set, so a repeat is refused.
    return sites_.insert(site).second;
}

}  // namespace Lumoba::App
