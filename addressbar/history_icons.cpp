#include "addressbar/history_icons.h"

#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/SHA1Engine.h>
#include <Poco/URI.h>

namespace Lumoba::AddressBar {

namespace {

// Hosts remembered at most; the oldest entries make room (map order is by host,
// which is good enough for a bound).
constexpr std::size_t kMaxHosts = 1024;

struct Origin {
    std::string key;  // scheme://host[:port]
    bool ok = false;
};

Origin OriginOf(std::string_view url) {
    for (const std::string& candidate : {std::string(url), "http://" + std::string(url)}) {
        try {
            const Poco::URI uri(candidate);
            if (uri.getHost().empty()) continue;
            // The authority without user information; a well-known port is left out.
            std::string authority = uri.getAuthority();
            authority.erase(0, authority.rfind('@') + 1);
            return {uri.getScheme() + "://" + authority, true};
        } catch (const Poco::Exception&) {
        }
    }
    return {};
}

}  // namespace

void HistoryIcons::NoteTabIcon(std::string_view pageUrl, const std::string& iconFile) {
    const Origin origin = OriginOf(pageUrl);
    if (!origin.ok || iconFile.empty()) return;
    if (byHost_.size() >= kMaxHosts && !byHost_.count(origin.key)) byHost_.erase(byHost_.begin());
    byHost_[origin.key] = iconFile;
}

std::string HistoryIcons::IconFor(std::string_view pageUrl) const {
    const Origin origin = OriginOf(pageUrl);
    if (!origin.ok) return {};
    if (auto it = byHost_.find(origin.key); it != byHost_.end()) return it->second;
    const std::string favicon = origin.key + "/favicon.ico";
    Poco::SHA1Engine engine;
    engine.update(favicon.data(), static_cast<unsigned>(favicon.size()));
    const auto file = iconFolder_ / (Poco::DigestEngine::digestToHex(engine.digest()) + ".ico");
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file.string() : std::string();
}

}  // namespace Lumoba::AddressBar
