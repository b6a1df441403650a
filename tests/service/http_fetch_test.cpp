/*
 * Checks the program's outgoing HTTP helpers against local servers from HttpFixture. The tests
 * cover how HostOfUrl extracts the host, the browser-like headers and text of HttpGetText, which
 * statuses make HttpDownloadToFile fail, certificate checking, IPv6 hosts and size limits. Each
 * test starts its own server, and its handler runs on a server thread. Values that a handler
 * records are guarded by a mutex or an atomic before the test thread reads them. TempFolder gives
 * downloads a folder that is removed afterwards.
 */
#include "service/http_fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "service/win_http_client.h"
#include "tests/service/http_fixture.h"

namespace Lumoba::Service {
namespace {

using Poco::Net::HTTPResponse;
using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;
using Testing::HttpFixture;

struct HostCase {
    const char* url;
    const char* host;
};

class HostOfUrlTest : public ::testing::TestWithParam<HostCase> {};

// The scheme is matched without case and dropped along with the port and path. IPv6 hosts keep
// their brackets, and a missing host or an unclosed or empty bracket gives "".
TEST_P(HostOfUrlTest, HostWithoutSchemePortOrPath) {
    EXPECT_EQ(HostOfUrl(GetParam().url), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, HostOfUrlTest,
    ::testing::Values(HostCase{"http://example.net/router?a=1", "example.net"},
                      HostCase{"HTTP://example.net:8080/x", "example.net"},
                      HostCase{"Http://127.0.0.1:18080", "127.0.0.1"},
                      HostCase{"https://secure.example.net/x", "secure.example.net"},
                      HostCase{"http:///path", ""}, HostCase{"", ""}, HostCase{"http://:80/x", ""},
                      HostCase{"http://[::1]:18080/router", "[::1]"},
                      HostCase{"https://[2001:db8::7]/x", "[2001:db8::7]"},
                      HostCase{"http://[::1", ""}, HostCase{"http://[]:80/", ""}));

TEST(HttpGetTextTest, EmptyHostSendsNothing) {
    // With no host in the URL, both calls report failure.
    EXPECT_FALSE(HttpGetText("http:///router?method=x"));
    EXPECT_FALSE(HttpDownloadToFile("http:///file.zip", "/nonexistent/never"));
}

TEST(HttpGetTextTest, SendsTheBrowserHeadersAndReturnsTheText) {
    std::mutex lock;
    std::string accept, encoding, host, agent;
    HttpFixture server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        {
            // The handler runs on a server thread; the lock orders these writes before the test
            // reads them below.
            std::lock_guard guard(lock);
            accept = request.get("Accept", "");
            encoding = request.get("Accept-Encoding", "");
            host = request.get("Host", "");
            agent = request.get("User-Agent", "");
        }
        // The body bytes are in the charset named here, and HttpGetText is expected to turn them
        // into the text compared below.
        response.setContentType("application/json; charset=GBK");
        response.send() << "{\"name\":\"\xD6\xD0\"}";
    });
    const std::optional<std::string> text = HttpGetText(server.Url("/router?x=1"));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\"name\":\"中\"}");
    std::lock_guard guard(lock);
    EXPECT_TRUE(accept.starts_with("image/gif, image/jpeg")) << accept;
    EXPECT_EQ(encoding, "gzip, deflate");
    // The Host header carries no port, even though the server listens on a chosen one.
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_TRUE(agent.starts_with("Mozilla/4.0 (compatible; MSIE 8.0;")) << agent;
}

TEST(HttpGetTextTest, FailuresGiveNothing) {
    // One byte over the text limit, sent with a matching Content-Length.
    const std::string huge(kMaxTextReplyBytes + 1, 'h');
    HttpFixture server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        if (request.getURI() == "/huge") {
            response.setContentLength(static_cast<std::streamsize>(huge.size()));
            response.send() << huge;
        } else {
            // Any other path gets an unfinished HTML page, and the test expects no text for it
            // either.
            response.send() << "<html><body>half a page";
        }
    });
    EXPECT_FALSE(HttpGetText(server.Url("/huge")));
    EXPECT_FALSE(HttpGetText(server.Url("/cut")));
    // Port 1 on loopback is expected to have no listener, so the connection fails.
    EXPECT_FALSE(HttpGetText("http://127.0.0.1:1/dead"));
}

struct DownloadCase {
    HTTPResponse::HTTPStatus status;
    bool saved;
};

class DownloadTest : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadTest, OnlyNotFoundAndUnavailableFail) {
    Testing::TempFolder folder;
    HttpFixture server([](HTTPServerRequest&, HTTPServerResponse& response) {
        // GetParam is static in gtest, so this capture-less handler can read it from the server
        // thread.
        response.setStatusAndReason(GetParam().status);
        response.send() << "status page";
    });
    // The sub folder does not exist yet, so a saved download must create it.
    const std::string path = (folder.path() / "sub" / "file.bin").string();
    EXPECT_EQ(HttpDownloadToFile(server.Url("/file.bin"), path), GetParam().saved);
    EXPECT_EQ(std::filesystem::exists(path), GetParam().saved);
    // A saved file holds the body as sent, even when the status is an error.
    if (GetParam().saved) {
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "status page");
    }
}

// 500 and 403 still save the body. Only 404 and 503 fail and leave no file.
INSTANTIATE_TEST_SUITE_P(
    Statuses, DownloadTest,
    ::testing::Values(DownloadCase{HTTPResponse::HTTP_OK, true},
                      DownloadCase{HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, true},
                      DownloadCase{HTTPResponse::HTTP_FORBIDDEN, true},
                      DownloadCase{HTTPResponse::HTTP_NOT_FOUND, false},
                      DownloadCase{HTTPResponse::HTTP_SERVICE_UNAVAILABLE, false}));

// The program's own requests verify certificates; the client class on its own
// keeps accepting them (see win_http_client_test).
TEST(ProgramRequestsTest, SelfSignedCertificateIsRefused) {
    Testing::TempFolder folder;
    std::atomic<int> served{0};
    HttpFixture server(
        [&](HTTPServerRequest&, HTTPServerResponse& response) {
            ++served;
            response.send() << "secret";
        },
        HttpFixture::Scheme::kHttps);
    // The self-signed certificate fails verification during the handshake. Neither call reaches
    // the handler, nothing is saved, and served stays 0.
    EXPECT_FALSE(HttpGetText(server.Url("/router?x=1")));
    const std::string path = (folder.path() / "icon.ico").string();
    EXPECT_FALSE(HttpDownloadToFile(server.Url("/icon.ico"), path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(served.load(), 0);

    // WinHttpClient, used directly, is accepted by the same server; its error text is printed if
    // it fails.
    WinHttpClient lenient(server.Url("/"));
    EXPECT_TRUE(lenient.SendHttpRequest("GET")) << lenient.GetLastErrorText();
}

TEST(ProgramRequestsTest, IpV6OriginSendsABracketedHost) {
    std::mutex lock;
    std::string host;
    std::unique_ptr<HttpFixture> server;
    try {
        server = std::make_unique<HttpFixture>(
            [&](HTTPServerRequest& request, HTTPServerResponse& response) {
                std::lock_guard guard(lock);
                host = request.get("Host", "");
                response.send() << "{}";
            },
            HttpFixture::Scheme::kHttp, "::1");
    } catch (const std::exception& e) {
        // Binding "::1" throws where the system has no IPv6 loopback, and the test is then
        // skipped.
        GTEST_SKIP() << "no IPv6 loopback: " << e.what();
    }
    ASSERT_EQ(HttpGetText(server->Url("/router?x=1")), "{}");
    std::lock_guard guard(lock);
    // The Host header keeps the brackets around the IPv6 address.
    EXPECT_EQ(host, "[::1]");
}

// A download is not bounded by what a text reply may hold in memory, but by the
// limit its caller gives; over that limit nothing is left on disk.
TEST(ProgramRequestsTest, DownloadsStreamToDiskWithinTheirOwnLimit) {
    Testing::TempFolder folder;
    const std::string big(kMaxTextReplyBytes + 1, 'd');
    HttpFixture server([&](HTTPServerRequest&, HTTPServerResponse& response) {
        response.setContentLength(static_cast<std::streamsize>(big.size()));
        response.send() << big;
    });
    const std::string path = (folder.path() / "big.bin").string();
    // With no limit argument, the download exceeds the text-reply limit and still saves every
    // byte.
    ASSERT_TRUE(HttpDownloadToFile(server.Url("/big.bin"), path));
    EXPECT_EQ(std::filesystem::file_size(path), big.size());

    const std::string limited = (folder.path() / "limited.bin").string();
    // 1u << 20 is 1048576 bytes, and the test expects the body to be larger. The download fails
    // and its partial file must be gone, leaving only big.bin in the folder.
    EXPECT_FALSE(HttpDownloadToFile(server.Url("/big.bin"), limited, 1u << 20));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
}

}  // namespace
}  // namespace Lumoba::Service
