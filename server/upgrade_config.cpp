/*
 * Builds the release announcement from a JSON file. The one-argument FromJson copies the known
 * text members and the "upfunctions" list. The folder-aware FromJson then replaces "url" and
 * "md5", and possibly "size" and "signature", with values taken from a served package file. Load
 * reads the file and requires a text "version" before either step. Latest and CheckReply answer
 * clients from the stored release, using CompareVersions to decide whether the installed version
 * is older.
 */
#include "server/upgrade_config.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/file_digest.h"
#include "platform/file_signature.h"
#include "server/json_file.h"

namespace Lumoba::Server {

namespace {

// Every dot yields a part, so "1..2" gives "1", "", "2", and empty text gives a single empty part.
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
    // Trailing characters, an empty part or a value too large for unsigned long long all give
    // nullopt, so CompareVersions compares such a part as text.
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

UpgradeConfig UpgradeConfig::FromJson(const Json::Value& root) {
    UpgradeConfig config;
    for (const char* name : {"version", "date", "size", "description", "url", "md5", "signature"}) {
        const Json::Value& value = root.isObject() ? root[name] : Json::Value::nullSingleton();
        // A missing or non-text member is stored as empty text, so every one of these keys is
        // present in the reply.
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
    // Only items with a text "content" are kept; the list is an array even when it is empty.
    config.m_release["upfunctions"] = features;
    return config;
}

std::optional<UpgradeConfig> UpgradeConfig::Load(const std::filesystem::path& path,
                                                 std::string& error) {
    // An empty key path means the package is not signed.
    return Load(path, {}, error);
}

std::optional<UpgradeConfig> UpgradeConfig::Load(const std::filesystem::path& path,
                                                 const std::filesystem::path& signKey,
                                                 std::string& error) {
    const auto root = ReadJsonFile(path, error);
    if (!root) return std::nullopt;
    if (!root->isObject() || !(*root)["version"].isString()) {
        error = path.string() + ": expected an object with a text \"version\"";
        return std::nullopt;
    }
    // A relative "package" path is resolved against the JSON file's own folder.
    return FromJson(*root, path.parent_path(), error, signKey);
}

std::optional<UpgradeConfig> UpgradeConfig::FromJson(const Json::Value& root,
                                                     const std::filesystem::path& folder,
                                                     std::string& error,
                                                     const std::filesystem::path& signKey) {
    UpgradeConfig config = FromJson(root);
    std::optional<Platform::SigningKey> key;
    // The key is read before the package is looked at, so an unreadable key fails the load even
    // when no package is named.
    if (!signKey.empty()) {
        key = Platform::SigningKey::Load(signKey, error);
        if (!key) return std::nullopt;
    }
    const Json::Value& package = root.isObject() ? root["package"] : Json::Value::nullSingleton();
    // Without a package, "url", "md5" and "signature" stay as the file gave them.
    if (!package.isString() || package.asString().empty()) return config;
    const std::filesystem::path file = folder / package.asString();
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    const auto md5 = ec ? std::nullopt : Platform::FileMd5Hex(file);
    if (!md5) {
        error = "cannot read the update package " + file.string();
        return std::nullopt;
    }
    config.m_packageFile = file;
    // Only the file name reaches the address: "dist/app.zip" is served at "/packages/app.zip".
    config.m_packagePath = "/packages/" + file.filename().string();
    config.m_release["url"] = config.m_packagePath;
    config.m_release["md5"] = *md5;
    if (key) {
        const auto signature = key->SignFile(file, error);
        if (!signature) return std::nullopt;
        config.m_release["signature"] = Platform::EncodeBase64Text(*signature);
    }
    if (config.m_release["size"].asString().empty()) {
        char size[32];
        // The size is computed only when the file gave none: 5,242,880 bytes gives "5.0MB" and
        // 1,572,864 gives "1.5MB".
        std::snprintf(size, sizeof size, "%.1fMB", static_cast<double>(bytes) / (1024.0 * 1024.0));
        config.m_release["size"] = size;
    }
    return config;
}

int UpgradeConfig::CompareVersions(std::string_view a, std::string_view b) {
    const auto left = SplitDots(a);
    const auto right = SplitDots(b);
    // The shorter list is padded with "0", so "1.0" and "1" compare equal.
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::string_view l = i < left.size() ? left[i] : "0";
        const std::string_view r = i < right.size() ? right[i] : "0";
        const auto ln = Number(l);
        const auto rn = Number(r);
        // When both parts are numbers they compare as numbers, so "1.10" beats "1.9"; otherwise
        // "1.a" against "1.b" compares as text.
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
    // An installed "1.9" against a release "1.10" gives -1, so the package is offered; an equal or
    // newer installed version gets blank package fields.
    const bool newer = CompareVersions(installed, m_release["version"].asString()) < 0;
    if (!newer) {
        reply["url"] = "";
        reply["md5"] = "";
        reply["signature"] = "";
    }
    reply["hasUpdate"] = newer;
    return reply;
}

}  // namespace Lumoba::Server
