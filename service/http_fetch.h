#pragma once
// The two everyday uses of the HTTP client: fetching a service reply as text and
// downloading a file. Both use short timeouts so a dead server frees the caller fast,
// and a deadline for the whole request so a server that trickles a byte now and then
// cannot hold the caller either.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Service {

// Largest reply `HttpGetText` keeps; a larger one counts as a failed fetch, so a
// runaway server cannot exhaust memory or overflow a message to the frame.
inline constexpr std::size_t kMaxTextReplyBytes = 8u << 20;

// Largest file `HttpDownloadToFile` writes unless its caller sets a limit.
inline constexpr std::size_t kMaxDownloadFileBytes = std::size_t{1} << 30;

// The longest a fetch of either kind takes, from connecting to the last byte.
inline constexpr int kFetchDeadlineMs = 15000;

struct FetchOptions {
    int deadlineMs = kFetchDeadlineMs;
    // When given, setting it true ends the fetch within a fraction of a second.
    const std::atomic<bool>* cancel = nullptr;
};

// The host part of a URL ("http://host:port/path" gives "host"), without a port,
// at most 255 characters; an IPv6 literal keeps its brackets ("http://[::1]:80/"
// gives "[::1]"), as a Host header needs them. Empty when the URL has no host,
// for example "http:///path".
std::string HostOfUrl(std::string_view url);

// These are the program's own requests: https certificates are verified against
// the system's trusted authorities, and a redirect from https to http is refused.

// GETs `url` and returns the body as UTF-8 text, or nothing on any failure
// (empty host, transport error, certificate refused, incomplete HTML page, reply
// over the limit, deadline passed, cancelled).
std::optional<std::string> HttpGetText(std::string_view url, const FetchOptions& options = {});

// GETs `url` and streams the raw body into `path` (a private temporary file put
// in place atomically, never a partial file). Fails for an empty host, a failed
// transfer (the deadline of `kFetchDeadlineMs` included), a body over `maxBytes`, the statuses 404
// and 503, or an empty body; any other status (500 included) saves what the server sent.
bool HttpDownloadToFile(std::string_view url, const std::string& path,
                        std::size_t maxBytes = kMaxDownloadFileBytes);

}  // namespace Lumoba::Service
