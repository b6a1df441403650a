#include "service/http_fetch.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "service/win_http_client.h"

namespace Lumoba::Service {

namespace {

constexpr int kServiceTimeoutMs = 5000;

// The browser-like request headers of a text fetch; the host and a line end follow.
constexpr std::string_view kTextRequestHeaders =
    "Accept: image/gif, image/jpeg, image/pjpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/x-ms-application, application/x-ms-xbap, application/vnd.ms-xpsdocument, "
    "application/xaml+xml, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n"
    "Accept-Language: en-us\r\n"
    "User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; QQPinyin 730; "
    ".NET CLR 1.1.4322; .NET CLR 2.0.50727; .NET CLR 3.0.4506.2152; .NET CLR 3.5.30729; "
    "InfoPath.2; CIBA; MS-RTC LM 8)\r\n"
    "Accept-Encoding: gzip, deflate\r\n"
    "Proxy-Connection: Keep-Alive\r\n"
    "Host: ";

// The download asks for pages with a bare value that has no header name; the
// client refuses that line and goes on without it, as it always has.
constexpr std::string_view kDownloadRequestHeaders =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

constexpr std::size_t kMaxHostLength = 255;

std::string TextRequestHeaders(const std::string& host) {
    std::string headers(kTextRequestHeaders);
    headers += host;
    headers += "\r\n";
    return headers;
}

}  // namespace

std::string HostOfUrl(std::string_view url) {
    // Any scheme is stripped, not only "http://": an "https://" address must not
    // send "https" as its host name.
    const auto schemeEnd = url.find("://");
    if (schemeEnd != std::string_view::npos && schemeEnd > 0 &&
        std::all_of(url.begin(), url.begin() + schemeEnd,
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; })) {
        url.remove_prefix(schemeEnd + 3);
    }
    std::string_view host = url.substr(0, url.find('/'));
    host = host.substr(0, std::min(host.size(), kMaxHostLength));
    if (host.starts_with('[')) {
        // An IPv6 literal: its colons are not a port separator.
        const auto close = host.find(']');
        return close == std::string_view::npos || close == 1
                   ? std::string()
                   : std::string(host.substr(0, close + 1));
    }
    host = host.substr(0, host.find(':'));
    return std::string(host);
}

std::optional<std::string> HttpGetText(std::string_view url, const FetchOptions& options) {
    const std::string host = HostOfUrl(url);
    if (host.empty()) return std::nullopt;
    WinHttpClient client{std::string(url)};
    client.SetTimeouts(0, kServiceTimeoutMs, kServiceTimeoutMs, kServiceTimeoutMs);
    client.SetTotalTimeout(options.deadlineMs);
    client.SetCancelFlag(options.cancel);
    client.SetAdditionalRequestHeaders(TextRequestHeaders(host));
    client.SetMaxResponseBytes(kMaxTextReplyBytes);
    client.SetRequireValidSsl(true);
    if (!client.SendHttpRequest("GET")) return std::nullopt;
    return client.GetResponseContent();
}

bool HttpDownloadToFile(std::string_view url, const std::string& path, std::size_t maxBytes) {
    if (HostOfUrl(url).empty()) return false;
    WinHttpClient client{std::string(url)};
    client.SetTimeouts(0, kServiceTimeoutMs, kServiceTimeoutMs, kServiceTimeoutMs);
    client.SetTotalTimeout(kFetchDeadlineMs);
    client.SetAdditionalRequestHeaders(std::string(kDownloadRequestHeaders));
    client.SetRequireValidSsl(true);
    client.SetMaxResponseBytes(maxBytes);
    client.SetResponseFile(path);
    if (!client.SendHttpRequest("GET")) return false;
    const std::string& status = client.GetStatusCode();
    if (status == "404" || status == "503") return false;
    return client.SaveResponseToFile(path);
}

}  // namespace Lumoba::Service
