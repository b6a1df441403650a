#pragma once
// The newest release as the service announces it, from a JSON file shipped with it:
// {"version", "date", "size", "description", "upfunctions": [{"content"}], "url", "md5"}.
// With "package" (a ZIP file; a relative path is taken from the JSON file's folder)
// the service serves that file itself at PackagePath(), and announces its address,
// its MD5 digest computed from the file and, when "size" is not given, its size;
// "url" and "md5" of the file are then ignored. With a signing key (the publisher's
// Ed25519 private key) the served package is signed at start and the signature is
// announced as "signature" (Base64); without one, "signature" of the file is
// announced as given (a signature the publisher made elsewhere), or none.
#include <json/value.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Server {

class UpgradeConfig {
  public:
    static std::optional<UpgradeConfig> Load(const std::filesystem::path& path, std::string& error);
    // Load, signing the served package with the PEM key file `signKey` (empty: no
    // key); a key that cannot be read or used stops the load.
    static std::optional<UpgradeConfig> Load(const std::filesystem::path& path,
                                             const std::filesystem::path& signKey,
                                             std::string& error);
    static UpgradeConfig FromJson(const Json::Value& root);
    // FromJson, then the package file (relative to `folder`); nullopt with `error`
    // set when a named package cannot be read.
    static std::optional<UpgradeConfig> FromJson(const Json::Value& root,
                                                 const std::filesystem::path& folder,
                                                 std::string& error,
                                                 const std::filesystem::path& signKey = {});

    // The address path of the served package ("/packages/<file name>"), empty
    // without one; PackageFile() is the file it serves.
    const std::string& PackagePath() const { return m_packagePath; }
    const std::filesystem::path& PackageFile() const { return m_packageFile; }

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
    std::filesystem::path m_packageFile;
    std::string m_packagePath;
};

}  // namespace Lumoba::Server
