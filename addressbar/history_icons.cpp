#include "addressbar/history_icons.h"

#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/SHA1Engine.h>
#include <Poco/URI.h>

namespace Lumoba::AddressBar {

namespace {

// Pages and hosts remembered in memory at most; the first entries in key order
// make room, which is good enough for a bound (the table keeps them all).
constexpr std::size_t kMaxRemembered = 1024;

void Put(std::map<std::string, std::string>& memory, const std::string& key,
         const std::string& file) {
    if (memory.size() >= kMaxRemembered && !memory.count(key)) memory.erase(memory.begin());
    memory[key] = file;
}

// A usable remembered icon file: an absolute path of a regular file.
bool Usable(const std::string& file) {
    std::error_code ec;
    return !file.empty() && file.front() == '/' && std::filesystem::is_regular_file(file, ec);
}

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
    const std::string page(pageUrl);
    // The table is written only for news (a tab reports its icon on every load).
    for (auto [memory, key] : {std::pair{&byPage_, &page}, std::pair{&byHost_, &origin.key}}) {
        if (auto it = memory->find(*key); it != memory->end() && it->second == iconFile) continue;
        Put(*memory, *key, iconFile);
        if (table_) table_->Remember(*key, iconFile);
    }
}

std::string HistoryIcons::Known(const std::map<std::string, std::string>& memory,
                                const std::string& key) const {
    // Reported in this run: checked when the tab reported it.
    if (auto it = memory.find(key); it != memory.end()) return it->second;
    if (table_)
        if (auto file = table_->Find(key); file && Usable(*file)) return *file;
    return {};
}

std::string HistoryIcons::IconFor(std::string_view pageUrl) const {
    const Origin origin = OriginOf(pageUrl);
    if (!origin.ok) return {};
    if (std::string file = Known(byPage_, std::string(pageUrl)); !file.empty()) return file;
    if (std::string file = Known(byHost_, origin.key); !file.empty()) return file;
    const std::string favicon = origin.key + "/favicon.ico";
    Poco::SHA1Engine engine;
    engine.update(favicon.data(), static_cast<unsigned>(favicon.size()));
    const auto file = iconFolder_ / (Poco::DigestEngine::digestToHex(engine.digest()) + ".ico");
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file.string() : std::string();
}

}  // namespace Lumoba::AddressBar
