/*
 * Builds a router query string together with its signature. Build writes the common parameters
 * first, then the Base64 fields, then the plain fields, then method. Each name and value also goes
 * into the map that is signed. That map uses emplace, so if a name repeats across the maps, only
 * its first value is signed, while every copy is still sent.
 */
#pragma once
// Builds signed router queries the way the browser does, for tests and benchmarks.
#include <map>
#include <set>
#include <string>

#include "service/router_signature.h"

namespace Lumoba::Server::Testing {

struct RouterQuery {
    std::string method;
    std::map<std::string, std::string> encoded{};  // sent as Base64
    std::map<std::string, std::string> plain{};    // sent as they are
    std::set<std::string> excluded{};              // left out of the signature
    std::string appKey = "00001";

    // "appKey=...&locale=...&...&method=...&sign=..." (no leading "/router?").
    std::string Build() const {
        std::map<std::string, std::string> signing;
        std::string query;
        const std::map<std::string, std::string> common{
            {"appKey", appKey}, {"locale", "zh_CN"}, {"messageFormat", "json"}, {"v", "1.0"}};
        for (const auto& [name, value] : common) {
            query += name + "=" + value + "&";
            signing.emplace(name, value);
        }
        for (const auto& [name, value] : encoded) {
            // The signature covers the Base64 text, while the query carries it URL-escaped.
            const std::string base64 = Service::EncodeRouterBase64(value);
            query += name + "=" + Service::UrlEncodeQueryValue(base64) + "&";
            signing.emplace(name, base64);
        }
        for (const auto& [name, value] : plain) {
            query += name + "=" + value + "&";
            signing.emplace(name, value);
        }
        query += "method=" + method;
        signing.emplace("method", method);
        // An unknown appKey is still signed, with a fixed secret, so the service refuses the key
        // itself (1002) rather than a missing sign.
        const auto secret = Service::SecretForAppKey(appKey);
        query += "&sign=" + Service::ComputeRouterSignature(
                                signing, excluded, secret ? *secret : std::string_view("unknown"));
        return query;
    }
};

}  // namespace Lumoba::Server::Testing
