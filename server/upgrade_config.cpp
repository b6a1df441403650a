#include "server/upgrade_config.h"

#include <charconv>
#include <vector>

#include "server/json_file.h"

namespace Lumoba::Server {

namespace {

std::vector<std::string_view> SplitDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

std::optional<unsigned long long> Number(std::string_view part) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

UpgradeConfig UpgradeConfig::FromJson(const Json::Value& root) {
    UpgradeConfig config;
    for (const char* name : {"version", "date", "size", "description", "url", "md5"}) {
        const Json::Value& value = root.isObject() ? root[name] : Json::Value::nullSingleton();
        config.m_release[name] = value.isString() ? value.asString() : std::string();
    }
    Json::Value features(Json::arrayValue);
    const Json::Value& source =
        root.isObject() ? root["upfunctions"] : Json::Value::nullSingleton();
    if (source.isArray()) {
        for (const Json::Value& item : source) {
            if (item.isObject() && item["content"].isString()) {
                Json::Value feature(Json::objectValue);
                feature["content"] = item["content"].asString();
                features.append(feature);
            }
        }
    }
    config.m_release["upfunctions"] = features;
    return config;
}

std::optional<UpgradeConfig> UpgradeConfig::Load(const std::filesystem::path& path,
                                                 std::string& error) {
    const auto root = ReadJsonFile(path, error);
    if (!root) return std::nullopt;
    if (!root->isObject() || !(*root)["version"].isString()) {
        error = path.string() + ": expected an object with a text \"version\"";
        return std::nullopt;
    }
    return FromJson(*root);
}

int UpgradeConfig::CompareVersions(std::string_view a, std::string_view b) {
    const auto left = SplitDots(a);
    const auto right = SplitDots(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::string_view l = i < left.size() ? left[i] : "0";
        const std::string_view r = i < right.size() ? right[i] : "0";
        const auto ln = Number(l);
        const auto rn = Number(r);
        if (ln && rn) {
            if (*ln != *rn) return *ln < *rn ? -1 : 1;
        } else if (const int c = l.compare(r); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

Json::Value UpgradeConfig::Latest(std::string_view publicBase) const {
    Json::Value reply = m_release;
    const std::string url = reply["url"].asString();
    if (!url.empty() && url.front() == '/') reply["url"] = std::string(publicBase) + url;
    return reply;
}

Json::Value UpgradeConfig::CheckReply(std::string_view installed,
                                      std::string_view publicBase) const {
    Json::Value reply = Latest(publicBase);
    const bool newer = CompareVersions(installed, m_release["version"].asString()) < 0;
    if (!newer) {
        reply["url"] = "";
        reply["md5"] = "";
    }
    reply["hasUpdate"] = newer;
    return reply;
}

}  // namespace Lumoba::Server
