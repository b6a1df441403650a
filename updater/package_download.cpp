/*
 * Fetches the package with a single GET through the HTTP client, writing the body to path. The
 * package is accepted only when the request succeeded, the status is "200" and an announced length
 * was fully received; only then is the response saved.
 */
#include "updater/package_download.h"

#include <cstdio>

#include "service/http_fetch.h"
#include "service/win_http_client.h"

namespace Lumoba::Updater {

namespace {
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReceiveTimeoutMs = 30000;  // between two pieces of the body
}  // namespace

bool DownloadPackage(std::string_view url, const std::string& path,
                     const DownloadProgress& progress) {
    // A URL with no host is refused before any client is created.
    if (Service::HostOfUrl(url).empty()) return false;
    Service::WinHttpClient client{std::string(url)};
    client.SetTimeouts(0, kConnectTimeoutMs, kReceiveTimeoutMs, kReceiveTimeoutMs);
    client.SetRequireValidSsl(true);
    client.SetMaxResponseBytes(kMaxPackageBytes);
    client.SetResponseFile(path);
    // Replies without a length report a total of 0 and are not passed on, so callers only ever see
    // a known total.
    client.SetByteProgressCallback([&](std::uint64_t received, std::uint64_t total) {
        if (total > 0 && progress) progress(received, total);
    });
    if (!client.SendHttpRequest("GET")) {
        std::fprintf(stderr, "update: download of %.*s failed: %s\n", static_cast<int>(url.size()),
                     url.data(), client.GetLastErrorText().c_str());
        return false;
    }
    if (client.GetStatusCode() != "200") {
        std::fprintf(stderr, "update: download answered %s\n", client.GetStatusCode().c_str());
        return false;
    }
    const std::uint64_t announced = client.GetResponseByteCount();
    // A zero announced length skips this test, since there is nothing to compare against.
    if (announced > 0 && client.GetResponseByteCountReceived() != announced) {
        std::fprintf(stderr, "update: download incomplete\n");
        return false;
    }
    return client.SaveResponseToFile(path);
}

}  // namespace Lumoba::Updater
