#pragma once
// The two everyday uses of the HTTP client: fetching a service reply as text and
// downloading a file. Both use short timeouts so a dead server frees the caller fast.
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Service {

// Largest reply `HttpGetText` keeps; a larger one counts as a failed fetch, so a
// runaway server cannot exhaust memory or overflow a message to the frame.
inline constexpr std::size_t kMaxTextReplyBytes = 8u << 20;

// The host part of a URL ("http://host:port/path" gives "host"), without a port,
// at most 255 characters. Empty when the URL has no host, for example "http:///path".
std::string HostOfUrl(std::string_view url);

// GETs `url` and returns the body as UTF-8 text, or nothing on any failure
// (empty host, transport error, incomplete HTML page, reply over the limit).
std::optional<std::string> HttpGetText(std::string_view url);

// GETs `url` and stores the raw body in `path`. Fails for an empty host, a failed
// transfer, the statuses 404 and 503, or an empty body; any other status (500
// included) saves what the server sent.
bool HttpDownloadToFile(std::string_view url, const std::string& path);

}  // namespace Lumoba::Service
