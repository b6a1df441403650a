#pragma once
// The newest release as the service announces it, from a JSON file shipped with it:
// {"version", "date", "size", "description", "upfunctions": [{"content"}], "url", "md5"}.
#include <json/value.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Server {

class UpgradeConfig {
  public:
    static std::optional<UpgradeConfig> Load(const std::filesystem::path& path, std::string& error);
    static UpgradeConfig FromJson(const Json::Value& root);

    // The reply to "upgrade.versioncheck" for an installed version. The package address
    // and digest are given only when `installed` is older than the newest release, so a
    // client that is up to date (or newer) is never offered a package. An address that
    // starts with "/" is made absolute with `publicBase`.
    Json::Value CheckReply(std::string_view installed, std::string_view publicBase) const;

    // The reply to "upgrade.versionget": the newest release's description.
    Json::Value Latest(std::string_view publicBase) const;

    // Dotted numeric comparison ("1.10" > "1.9"); missing parts count as 0 and a
    // non-numeric part compares as text. Negative, 0 or positive like strcmp.
    static int CompareVersions(std::string_view a, std::string_view b);

  private:
    Json::Value m_release{Json::objectValue};
};

}  // namespace Lumoba::Server
