/*
 * Turns a method index and its parameters into a signed router URL and hands it to the job sink.
 * ComposeRequest checks the login, the method name and the appKey's secret. It then appends the
 * common, Base64-encoded and plain parameters, the method, an automatic userId and the signature,
 * recording each signed value in a map. The Send functions only gather parameters and pass them
 * through BuildRequest.
 */
#include "service/router_client.h"

#include <json/value.h>

#include <utility>

#include "service/router_method.h"
#include "service/router_signature.h"

namespace Lumoba::Service {

namespace {

constexpr const char* kDefaultAppKey = "00001";

}  // namespace

RouterClient::RouterClient(std::string routerAddress, RequestJobSink sink)
    : routerAddress_(std::move(routerAddress)),
      sink_(std::move(sink)),
      commonParams_{{"appKey", kDefaultAppKey},
                    {"locale", "zh_CN"},
                    {"messageFormat", "json"},
                    {"v", "1.0"}} {}

void RouterClient::SetCommonParam(const std::string& name, const std::string& value) {
    commonParams_[name] = value;
}

std::optional<RouterRequest> RouterClient::ComposeRequest(
    const RouterParams& encoded, const RouterParams& plain, int index, std::int32_t subId,
    const RouterExclusions& exclusions) const {
    const bool needsUser = RouterMethodNeedsLogin(index);
    // A method that needs a user is dropped while the id is 0 or less, including the initial -1.
    if (needsUser && currentUserId_ <= 0) return std::nullopt;
    const std::optional<std::string_view> method = RouterMethodName(index);
    if (!method) return std::nullopt;

    const auto appKey = commonParams_.find("appKey");
    // The secret follows the current appKey, so changing it with SetCommonParam changes the
    // signature; an unknown key drops the request.
    const std::optional<std::string_view> secret =
        SecretForAppKey(appKey != commonParams_.end() ? appKey->second : kDefaultAppKey);
    if (!secret) return std::nullopt;

    RouterRequest request;
    // Packs subId and index into one identifier, which RequestIndex and RequestSubId split apart
    // again for the reply.
    request.identifier = MakeRequestId(subId, index);
    // A name already in the signing map keeps its first value; the URL carries
    // every occurrence.
    std::string query;
    // std::map iterates in name order, so the common parameters go out alphabetically and are not
    // URL-encoded.
    for (const auto& [name, value] : commonParams_) {
        query += name + "=" + value + "&";
        request.signing.emplace(name, value);
    }
    for (const auto& [name, value] : encoded) {
        // Narrow text is UTF-8 already, the encoding the service expects.
        const std::string base64 = EncodeRouterBase64(value);
        query += name + "=" + UrlEncodeQueryValue(base64) + "&";
        // The signature covers the Base64 text, while the URL carries that text percent-encoded.
        request.signing.emplace(name, base64);
    }
    for (const auto& [name, value] : plain) {
        query += name + "=" + value + "&";
        request.signing.emplace(name, value);
    }
    request.url = routerAddress_ + query + "method=" + std::string(*method);
    request.signing.emplace("method", std::string(*method));
    // A caller's own plain "userId" replaces the automatic one, so SendJsonRequest with {"userId":
    // 7} sends userId=7 whoever is logged in.
    if (needsUser && plain.count("userId") == 0) {
        const std::string userId = std::to_string(currentUserId_);
        request.url += "&userId=" + userId;
        request.signing.emplace("userId", userId);
    }
    request.url += "&sign=" + ComputeRouterSignature(request.signing, exclusions, *secret);
    return request;
}

bool RouterClient::BuildRequest(const RouterParams& encoded, const RouterParams& plain, int index,
                                std::int32_t subId, const RouterExclusions& exclusions) {
    std::optional<RouterRequest> request = ComposeRequest(encoded, plain, index, subId, exclusions);
    if (!request) return false;
    // Without a sink, the request is built and reported as sent but goes nowhere.
    if (sink_) sink_(request->identifier, request->url);
    return true;
}

bool RouterClient::SendRequest(const RouterParams& encoded, int index) {
    return BuildRequest(encoded, {}, index, 0, {});
}

bool RouterClient::SendRequestWithExclusions(int index, std::int32_t subId,
                                             const RouterExclusions& exclusions) {
    // The pending parameters are emptied even when the request is then dropped.
    const RouterParams encoded = std::exchange(pendingEncoded_, {});
    return BuildRequest(encoded, {}, index, subId, exclusions);
}

bool RouterClient::SendJsonRequest(const Json::Value& record, int index, std::int32_t subId) {
    if (!record.isObject()) return false;
    RouterParams encoded;
    RouterParams plain;
    for (const std::string& name : record.getMemberNames()) {
        const Json::Value& member = record[name];
        switch (member.type()) {
            case Json::intValue:
                plain[name] = std::to_string(member.asLargestInt());
                break;
            case Json::uintValue:
                plain[name] = std::to_string(member.asLargestUInt());
                break;
            case Json::stringValue:
                encoded[name] = member.asString();
                break;
            default:
                // For example, {"name": "a", "age": 3, "vip": true} sends name Base64-encoded,
                // age=3 as plain text, and no vip.
                break;  // booleans, reals, null, arrays and objects are not sent
        }
    }
    return BuildRequest(encoded, plain, index, subId, {});
}

}  // namespace Lumoba::Service
