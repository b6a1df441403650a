#pragma once
// The signing rules of router requests, shared by the client that builds requests
// and the reference service that checks them.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Lumoba::Service {

// The application secret for an "appKey" value; nullopt for an unknown key.
std::optional<std::string_view> SecretForAppKey(std::string_view appKey);

// Standard Base64 with "=" padding and "\r\n" after every 76 output characters
// (also at the very end when the output length is a multiple of 76).
std::string EncodeRouterBase64(std::string_view bytes);

// URL-encodes a query value: letters, digits, "-", "_", ".", "~" stay, a space
// becomes "+", every other byte becomes "%" and two upper-case hex digits.
std::string UrlEncodeQueryValue(std::string_view text);

// The signature: SHA-1 of secret + (name + value for every name of `signing` not in
// `excluded`, in byte-wise ascending order) + secret, as 40 upper-case hex digits.
std::string ComputeRouterSignature(const std::map<std::string, std::string>& signing,
                                   const std::set<std::string>& excluded,
                                   std::string_view secret);

}  // namespace Lumoba::Service
