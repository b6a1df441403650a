/*
 * Builds the version-check request through the router client, fetches it with an HTTP GET and
 * turns the body into a CheckResult; InterpretCheckReply also works alone on any fetched body.
 */
#include "updater/version_check.h"

#include "platform/json_text.h"
#include "service/http_fetch.h"
#include "service/router_method.h"
#include "service/service_endpoints.h"

namespace Lumoba::Updater {

namespace {

// A missing member or a non-string one, such as a number, becomes an empty string.
std::string Member(const Json::Value& reply, const char* name) {
    const Json::Value& value = reply[name];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

Service::RouterParams VersionCheckParams(const std::string& installedVersion) {
    return {{"versionId", installedVersion}, {"istest", "true"}};
}

CheckResult InterpretCheckReply(const std::optional<std::string>& body) {
    CheckResult result;
    if (!body || body->empty()) {
        result.outcome = CheckOutcome::NoReply;
        return result;
    }
    const auto reply = Platform::ParseJson(*body);
    if (!reply || !reply->isObject()) {
        result.outcome = CheckOutcome::NotJson;
        return result;
    }
    // Any JSON object is an offer, even {} with all four members empty.
    result.outcome = CheckOutcome::Offer;
    result.offer = {Member(*reply, "url"), Member(*reply, "md5"), Member(*reply, "version"),
                    Member(*reply, "signature")};
    return result;
}

CheckResult CheckForUpdate(const std::string& installedVersion) {
    Service::RouterClient router(Service::Endpoints().RouterUrl(), nullptr);
    const auto request = router.ComposeRequest(VersionCheckParams(installedVersion), {},
                                               Service::kUpgradeVersionCheck, 0, {});
    // When the router cannot compose the request, the default result is returned: CallFailed with
    // an empty offer.
    if (!request) return {};
    return InterpretCheckReply(Service::HttpGetText(request->url));
}

}  // namespace Lumoba::Updater
