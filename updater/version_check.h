#pragma once
// The updater's version check: "upgrade.versioncheck" with the installed version,
// made through the router and waited for, and what its reply means.
#include <optional>
#include <string>
#include <string_view>

#include "service/router_client.h"

namespace Lumoba::Updater {

// What a version-check reply offers (members missing from the reply are empty).
struct VersionOffer {
    std::string url;
    std::string md5;
    std::string version;
    std::string signature;  // Base64 of the package's Ed25519 signature
};

enum class CheckOutcome {
    CallFailed,  // the request could not be made
    NoReply,     // the service did not answer (or answered nothing)
    NotJson,     // the answer is not a JSON object: counts as "no newer version"
    Offer,       // a reply to act on
};

struct CheckResult {
    CheckOutcome outcome = CheckOutcome::CallFailed;
    VersionOffer offer;
};

// The request's parameters: "versionId" (the installed version, empty when none)
// and "istest" = "true".
Service::RouterParams VersionCheckParams(const std::string& installedVersion);

// The meaning of a fetched reply (nothing: the fetch failed).
CheckResult InterpretCheckReply(const std::optional<std::string>& body);

// Makes the call to the configured service and waits for its reply (bounded by the
// HTTP client's timeouts).
CheckResult CheckForUpdate(const std::string& installedVersion);

}  // namespace Lumoba::Updater
