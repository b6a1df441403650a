/*
 * Maps a decoded URL path to a file under the pages folder and sends the whole file, with a
 * content type taken from its extension. Resolve first rejects any segment that could climb or
 * hide. It then tries the exact file, then index.html inside it, then the path with ".html" added.
 * Finally it confirms, through canonical paths, that the match lies inside the folder.
 * handleRequest parses the URI, resolves the path and reads the file under a size cap, answering
 * 404 for every failure after parsing, so a forbidden path looks the same as a missing one.
 */
#include "server/page_request_handler.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/URI.h>

#include <array>
#include <utility>

#include "platform/atomic_file.h"
#include "server/http_reply.h"

namespace Lumoba::Server {

namespace {

// 16 MiB (16 << 20 = 16,777,216 bytes), the most ReadWholeFile is asked to read for one page.
constexpr std::size_t kMaxFileBytes = 16u << 20;

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// canonical resolves symbolic links and dot segments, and mismatch compares whole components, so
// /srv/pages/a lies inside /srv/pages while /srv/pagesX/a does not; any error from canonical
// counts as outside.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    std::error_code ec;
    const auto realRoot = std::filesystem::canonical(root, ec);
    if (ec) return false;
    const auto realFile = std::filesystem::canonical(file, ec);
    if (ec) return false;
    const auto [rootEnd, fileIt] =
        std::mismatch(realRoot.begin(), realRoot.end(), realFile.begin(), realFile.end());
    return rootEnd == realRoot.end();
}

}  // namespace

std::optional<std::filesystem::path> PageRequestHandler::Resolve(
    const std::filesystem::path& pagesDir, std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    // No parent steps, hidden files, backslashes or NUL bytes: the path names a page,
    // nothing else.
    std::filesystem::path relative;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        start = end + 1;
        // Empty segments from doubled or trailing slashes are skipped, so "//a/" resolves like
        // "/a".
        if (segment.empty()) continue;
        if (segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        relative /= std::string(segment);
    }
    const std::filesystem::path base = pagesDir / relative;
    std::optional<std::filesystem::path> found;
    // "/" leaves relative empty, so base is the folder itself and only its index.html can match;
    // the ".html" fallback needs a last name without an extension, e.g. "/portlets/setCenter"
    // tries "portlets/setCenter.html".
    if (IsRegularFile(base)) {
        found = base;
    } else if (IsRegularFile(base / "index.html")) {
        found = base / "index.html";
    } else if (!relative.empty() && !relative.has_extension()) {
        auto withHtml = base;
        withHtml += ".html";
        if (IsRegularFile(withHtml)) found = withHtml;
    }
    if (!found || !IsInside(pagesDir, *found)) return std::nullopt;
    return found;
}

std::string_view PageRequestHandler::ContentTypeFor(const std::filesystem::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
        {".html", kHtmlType},
        {".htm", kHtmlType},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", kJsonType},
        {".txt", kTextType},
        {".gif", "image/gif"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
    }};
    // The comparison is exact, so ".PNG" or ".Html" falls through to application/octet-stream.
    const std::string extension = file.extension().string();
    for (const auto& [suffix, type] : kTypes) {
        if (extension == suffix) return type;
    }
    return "application/octet-stream";
}

void PageRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                       Poco::Net::HTTPServerResponse& response) {
    const std::string& method = request.getMethod();
    if (method != Poco::Net::HTTPRequest::HTTP_GET && method != Poco::Net::HTTPRequest::HTTP_HEAD) {
        response.set("Allow", "GET, HEAD");
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    std::string path;
    try {
        path = Poco::URI(request.getURI()).getPath();
    } catch (const Poco::Exception&) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        return;
    }
    const auto file = Resolve(m_pagesDir, path);
    // ReadWholeFile is only called for a resolved file; a nullopt from either step becomes 404.
    const auto content = file ? Platform::ReadWholeFile(*file, kMaxFileBytes) : std::nullopt;
    if (!content) {
        SendStatus(response, Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
        return;
    }
    response.set("Cache-Control", "no-cache");
    // HEAD still reads the whole file, so its Content-Length matches what GET would send.
    if (method == Poco::Net::HTTPRequest::HTTP_HEAD) {
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_OK);
        response.setContentType(std::string(ContentTypeFor(*file)));
        response.setContentLength(static_cast<std::streamsize>(content->size()));
        response.send();
        return;
    }
    SendBody(response, Poco::Net::HTTPResponse::HTTP_OK, ContentTypeFor(*file), *content);
}

}  // namespace Lumoba::Server
