/*
 * Tests WinHttpClient against in-process HttpFixture servers on loopback. Each test starts a
 * server whose handler replies or records what arrived, points a client at the server's URL, calls
 * SendHttpRequest, and then inspects the client's error code, status, headers, body and byte
 * counters. Handlers run on the server's pool threads, so any state they share with the test body
 * is atomic or guarded by a mutex. Parameterized suites cover verbs, cut-off HTML, buffer growth,
 * charsets, redirects between schemes and streaming to a response file. Single tests cover
 * certificates, size limits, compression, cookies, progress, timeouts and saving.
 */
#include "service/win_http_client.h"

#include <Poco/DeflatingStream.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/service/http_fixture.h"

namespace Lumoba::Service {
namespace {

using Poco::Net::HTTPServerRequest;
using Poco::Net::HTTPServerResponse;
using Testing::HttpFixture;

// Setting Content-Length before send makes the body go out unchunked with a known total size; the
// content type is what the charset tests vary.
void Reply(HTTPServerResponse& response, const std::string& body,
           const std::string& contentType = "text/plain") {
    response.setContentType(contentType);
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
}

// Port 1 is never contacted here. A fresh client reports no error, an empty status and zero bytes
// received.
TEST(WinHttpClientTest, DefaultsBeforeAnyRequest) {
    WinHttpClient client("http://127.0.0.1:1/");
    EXPECT_EQ(client.GetLastError(), HttpError::kNone);
    EXPECT_TRUE(client.GetStatusCode().empty());
    EXPECT_EQ(client.GetResponseByteCountReceived(), 0u);
}

struct VerbCase {
    const char* verb;
    bool accepted;
    std::uint32_t error;
};

class VerbRuleTest : public ::testing::TestWithParam<VerbCase> {};

TEST_P(VerbRuleTest, OnlyGetAndPostInAnyCaseAreSent) {
    // Counts handler calls so the test can show that a refused verb never reaches the network.
    std::atomic<int> requests{0};
    std::string seenMethod;
    std::mutex lock;
    HttpFixture server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        ++requests;
        {
            std::lock_guard guard(lock);
            seenMethod = request.getMethod();
        }
        Reply(response, "ok");
    });
    WinHttpClient client(server.Url("/"));
    // The verb is matched without regard to case. Anything other than GET or POST fails with
    // kInvalidParameter, and no connection is made.
    EXPECT_EQ(client.SendHttpRequest(GetParam().verb), GetParam().accepted);
    EXPECT_EQ(client.GetLastError(), GetParam().error);
    EXPECT_EQ(requests.load(), GetParam().accepted ? 1 : 0);
    if (GetParam().accepted) {
        std::lock_guard guard(lock);
        std::string upper = GetParam().verb;
        // Passing the byte through unsigned char keeps toupper defined for every possible char
        // value.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The server must see the verb in upper case, whatever case the caller used.
        EXPECT_EQ(seenMethod, upper);
        EXPECT_EQ(client.GetResponseContent(), "ok");
        EXPECT_EQ(client.GetStatusCode(), "200");
    }
}

INSTANTIATE_TEST_SUITE_P(Verbs, VerbRuleTest,
                         ::testing::Values(VerbCase{"GET", true, HttpError::kNone},
                                           VerbCase{"get", true, HttpError::kNone},
                                           VerbCase{"Post", true, HttpError::kNone},
                                           VerbCase{"PUT", false, HttpError::kInvalidParameter},
                                           VerbCase{"DELETE", false, HttpError::kInvalidParameter},
                                           VerbCase{"", false, HttpError::kInvalidParameter}));

// An empty URL fails with kPathNotFound rather than with a connection error.
TEST(WinHttpClientTest, EmptyUrlFailsWithPathNotFound) {
    WinHttpClient client("");
    EXPECT_FALSE(client.SendHttpRequest("GET"));
    EXPECT_EQ(client.GetLastError(), HttpError::kPathNotFound);
}

TEST(WinHttpClientTest, SelfSignedHttpsAcceptedUnlessValidCertificateRequired) {
    HttpFixture server(
        [](HTTPServerRequest&, HTTPServerResponse& response) { Reply(response, "secure"); },
        HttpFixture::Scheme::kHttps);
    // By default the fixture's throw-away certificate is accepted and the body arrives.
    WinHttpClient lenient(server.Url("/"));
    ASSERT_TRUE(lenient.SendHttpRequest("GET")) << lenient.GetLastErrorText();
    EXPECT_EQ(lenient.GetResponseContent(), "secure");

    WinHttpClient strict(server.Url("/"));
    // Requiring a valid certificate makes the same server fail with kSecureFailure.
    strict.SetRequireValidSsl(true);
    EXPECT_FALSE(strict.SendHttpRequest("GET"));
    EXPECT_EQ(strict.GetLastError(), HttpError::kSecureFailure);
}

struct HtmlCase {
    const char* body;
    const char* verb;
    bool ok;
};

class IncompleteHtmlTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(IncompleteHtmlTest, OpenHtmlWithoutCloseFailsOnlyForGet) {
    const std::string body = GetParam().body;
    HttpFixture server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        // Draining the request body first lets the POST cases finish cleanly before the reply is
        // written.
        request.stream().ignore(1 << 20);
        Reply(response, body, "text/html");
    });
    WinHttpClient client(server.Url("/page"));
    // A GET whose HTML body opens html without closing it counts as cut off and fails with
    // kInvalidData, but the 200 status is still recorded. POST replies and non-HTML bodies are not
    // checked this way.
    EXPECT_EQ(client.SendHttpRequest(GetParam().verb), GetParam().ok);
    EXPECT_EQ(client.GetStatusCode(), "200");
    if (!GetParam().ok) {
        EXPECT_EQ(client.GetLastError(), HttpError::kInvalidData);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, IncompleteHtmlTest,
                         ::testing::Values(HtmlCase{"<html><body>cut off", "GET", false},
                                           HtmlCase{"<html><body>whole</body></html>", "GET", true},
                                           HtmlCase{"<html><body>cut off", "POST", true},
                                           HtmlCase{"{\"plain\": \"json\"}", "GET", true}));

struct SizeCase {
    std::size_t bytes;
    std::size_t bufferAfter;
};

class BodyBufferTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BodyBufferTest, BufferStartsAt10240AndDoubles) {
    // The buffer starts at 10240 bytes and doubles until the body fits: 10241 bytes need 20480,
    // and 100000 bytes go through 20480, 40960 and 81920 to 163840. An empty body leaves the
    // initial size.
    const std::string body(GetParam().bytes, 'x');
    HttpFixture server(
        [&](HTTPServerRequest&, HTTPServerResponse& response) { Reply(response, body); });
    WinHttpClient client(server.Url("/blob"));
    ASSERT_TRUE(client.SendHttpRequest("GET"));
    // Received bytes and the final content both equal the body, whatever the buffer has grown to.
    EXPECT_EQ(client.GetResponseByteCountReceived(), GetParam().bytes);
    EXPECT_EQ(client.GetResponseBufferSize(), GetParam().bufferAfter);
    EXPECT_EQ(client.GetResponseContent(), body);
    EXPECT_EQ(client.GetResponseByteCount(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BodyBufferTest,
                         ::testing::Values(SizeCase{0, 10240}, SizeCase{10240, 10240},
                                           SizeCase{10241, 20480},
                                           // larger than twice the buffer in one go
                                           SizeCase{100000, 163840}));

TEST(WinHttpClientTest, BodyOverTheLimitFailsInsteadOfGrowingForever) {
    const std::string body(50000, 'y');
    HttpFixture server(
        [&](HTTPServerRequest&, HTTPServerResponse& response) { Reply(response, body); });
    WinHttpClient client(server.Url("/huge"));
    // The 50000-byte body is larger than the 20000-byte limit, so reading stops with
    // kNotEnoughMemory instead of growing the buffer further.
    client.SetMaxResponseBytes(20000);
    EXPECT_FALSE(client.SendHttpRequest("GET"));
    EXPECT_EQ(client.GetLastError(), HttpError::kNotEnoughMemory);
}

struct CharsetCase {
    const char* contentType;
    std::string body;
    std::string expected;
};

class CharsetTest : public ::testing::TestWithParam<CharsetCase> {};

// Content is always returned as UTF-8, decoded from the charset named in the Content-Type header.
TEST_P(CharsetTest, BodyIsDecodedFromItsDeclaredCharset) {
    HttpFixture server([&](HTTPServerRequest&, HTTPServerResponse& response) {
        Reply(response, GetParam().body, GetParam().contentType);
    });
    WinHttpClient client(server.Url("/text"));
    ASSERT_TRUE(client.SendHttpRequest("GET"));
    EXPECT_EQ(client.GetResponseContent(), GetParam().expected);
}

// GBK and gb2312 are decoded in either case of spelling, and ISO-8859-1 bytes are mapped to their
// UTF-8 forms. With no charset, or an unknown one, the bytes are kept as they are. The lone byte
// in the last case cannot be decoded as GBK, so it is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Charsets, CharsetTest,
    ::testing::Values(CharsetCase{"text/plain; charset=GBK", "\xD6\xD0\xCE\xC4", "中文"},
                      CharsetCase{"text/plain; charset=gb2312", "\xD6\xD0\xCE\xC4", "中文"},
                      CharsetCase{"text/plain; charset=UTF-8", "中文", "中文"},
                      CharsetCase{"text/plain; charset=utf-8", "中文", "中文"},
                      CharsetCase{"text/plain; charset=ISO-8859-1", "caf\xE9", "café"},
                      CharsetCase{"text/plain", "中文", "中文"},
                      // an unknown charset or bytes that do not fit it: taken as UTF-8
                      CharsetCase{"text/plain; charset=no-such-charset", "中文", "中文"},
                      CharsetCase{"text/plain; charset=GBK", "\xD6", "\xD6"}));

TEST(WinHttpClientTest, FixedCharsetOverridesTheHeader) {
    HttpFixture server([](HTTPServerRequest&, HTTPServerResponse& response) {
        Reply(response, "\xD6\xD0\xCE\xC4", "text/plain; charset=UTF-8");
    });
    WinHttpClient client(server.Url("/"));
    // With the charset fixed, the header's UTF-8 is ignored, the body is decoded as GBK, and
    // GetResponseCharset reports the fixed value.
    client.SetResponseCharset("GBK");
    client.SetCharsetFixed(true);
    ASSERT_TRUE(client.SendHttpRequest("GET"));
    EXPECT_EQ(client.GetResponseCharset(), "GBK");
    EXPECT_EQ(client.GetResponseContent(), "中文");
}

TEST(WinHttpClientTest, CompressedBodiesAreDecoded) {
    const std::string text = std::string(5000, 'z') + "{\"end\":true}";
    HttpFixture server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        // The same handler serves both encodings, and the path selects which one it uses.
        const bool gzip = request.getURI() == "/gzip";
        std::ostringstream packed;
        {
            Poco::DeflatingOutputStream deflater(packed,
                                                 gzip ? Poco::DeflatingStreamBuf::STREAM_GZIP
                                                      : Poco::DeflatingStreamBuf::STREAM_ZLIB);
            deflater << text;
            // Closing the deflater writes the trailer, so packed holds a complete stream before it
            // is sent.
            deflater.close();
        }
        response.set("Content-Encoding", gzip ? "gzip" : "deflate");
        Reply(response, packed.str());
    });
    for (const char* path : {"/gzip", "/deflate"}) {
        WinHttpClient client(server.Url(path));
        // The header text uses CRLF endings, one header on each line.
        client.SetAdditionalRequestHeaders("Accept-Encoding: gzip, deflate\r\n");
        ASSERT_TRUE(client.SendHttpRequest("GET")) << path;
        // The decoded body must equal the original text exactly, for gzip and for deflate alike.
        EXPECT_EQ(client.GetResponseContent(), text) << path;
    }
}

TEST(WinHttpClientTest, ResponseHeadersCookiesAndStatusAreKept) {
    HttpFixture server([](HTTPServerRequest&, HTTPServerResponse& response) {
        response.setStatus(Poco::Net::HTTPResponse::HTTP_ACCEPTED);
        response.add("Set-Cookie", "a=1; Path=/");
        response.add("Set-Cookie", "b=2");
        Reply(response, "body", "text/plain; charset=utf-8");
    });
    WinHttpClient client(server.Url("/"));
    ASSERT_TRUE(client.SendHttpRequest("GET"));
    EXPECT_EQ(client.GetStatusCode(), "202");
    // Both Set-Cookie values are joined into one string, each value ending with a semicolon after
    // its attributes.
    EXPECT_EQ(client.GetResponseCookies(), "a=1; Path=/; b=2;");
    EXPECT_EQ(client.GetResponseCharset(), "utf-8");
    EXPECT_NE(client.GetResponseHeader().find("Content-Length: 4"), std::string::npos);
    // Only the host part of the URL is reported, without the port.
    EXPECT_EQ(client.GetRequestHost(), "127.0.0.1");
}

TEST(WinHttpClientTest, RequestHeadersCookiesBodyAndAgentReachTheServer) {
    std::mutex lock;
    std::string seen;
    HttpFixture server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        // Reads the whole POST body so that it can be compared with what the client sent.
        std::string body(std::istreambuf_iterator<char>(request.stream()), {});
        {
            std::lock_guard guard(lock);
            seen = "agent=" + request.get("User-Agent", "") + "|x=" + request.get("X-Test", "") +
                   "|cookie=" + request.get("Cookie", "") + "|body=" + body;
        }
        Reply(response, "ok");
    });
    WinHttpClient client(server.Url("/"));
    // The nameless line is refused and recorded; the request goes on without it.
    client.SetAdditionalRequestHeaders("X-Test: one\r\nX-Test: two\r\nnameless line\r\n");
    client.SetAdditionalRequestCookies("sid=42");
    const std::string data = "a=1&b=2";
    client.SetDataToSend(data.data(), data.size());
    ASSERT_TRUE(client.SendHttpRequest("POST"));
    // SendHttpRequest still succeeds, but GetLastError keeps the kInvalidParameter caused by the
    // refused header line.
    EXPECT_EQ(client.GetLastError(), HttpError::kInvalidParameter);
    std::lock_guard guard(lock);
    // The two X-Test lines arrive as one value joined by a semicolon, and without a set agent the
    // client sends WinHttpClient.
    EXPECT_EQ(seen, "agent=WinHttpClient|x=one; two|cookie=sid=42|body=a=1&b=2");
}

TEST(WinHttpClientTest, ProgressReportsBothForms) {
    const std::string body(30000, 'p');
    HttpFixture server(
        [&](HTTPServerRequest&, HTTPServerResponse& response) { Reply(response, body); });
    WinHttpClient client(server.Url("/"));
    std::vector<double> percents;
    std::uint64_t lastReceived = 0;
    std::uint64_t lastTotal = 0;
    // The percentage form must end at 100.0.
    client.SetProgressCallback([&](double percent) { percents.push_back(percent); });
    // Byte reports must never go backwards and must finish with received and total both equal to
    // the body size.
    client.SetByteProgressCallback([&](std::uint64_t received, std::uint64_t total) {
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastTotal = total;
    });
    ASSERT_TRUE(client.SendHttpRequest("GET"));
    ASSERT_FALSE(percents.empty());
    EXPECT_DOUBLE_EQ(percents.back(), 100.0);
    EXPECT_EQ(lastReceived, body.size());
    EXPECT_EQ(lastTotal, body.size());
}

TEST(WinHttpClientTest, FailuresAreReportedNotThrown) {
    // A port nobody listens on, and a server that never answers.
    WinHttpClient refused("http://127.0.0.1:1/");
    // Nothing listens on port 1, so the connection is refused and reported as kCannotConnect
    // rather than thrown.
    EXPECT_FALSE(refused.SendHttpRequest("GET"));
    EXPECT_EQ(refused.GetLastError(), HttpError::kCannotConnect);

    WinHttpClient badScheme("ftp://127.0.0.1/x");
    EXPECT_FALSE(badScheme.SendHttpRequest("GET"));
    // Only some error is required for an unsupported scheme; the exact code is left open.
    EXPECT_NE(badScheme.GetLastError(), HttpError::kNone);

    HttpFixture silent([](HTTPServerRequest&, HTTPServerResponse& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        Reply(response, "late");
    });
    WinHttpClient stalled(silent.Url("/"));
    // With the last three timeouts at 1000 ms, the server's 3500 ms sleep must end in kTimeout.
    // The 3200 ms bound then shows that the client did not wait for the late reply.
    stalled.SetTimeouts(0, 1000, 1000, 1000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stalled.SendHttpRequest("GET"));
    EXPECT_EQ(stalled.GetLastError(), HttpError::kTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3200));
}

TEST(WinHttpClientTest, SaveResponseToFileWritesRawBytesPrivately) {
    Testing::TempFolder folder;
    // The body holds a NUL byte and 0xFF, so the file must be written byte for byte, not as text.
    const std::string body = std::string("\0\x01\xFFpng", 6);
    HttpFixture server([&](HTTPServerRequest&, HTTPServerResponse& response) {
        Reply(response, body, "application/octet-stream");
    });
    WinHttpClient client(server.Url("/"));
    const std::string path = (folder.path() / "out.bin").string();
    // With nothing received yet, there is nothing to save.
    EXPECT_FALSE(client.SaveResponseToFile(path));  // nothing received yet
    ASSERT_TRUE(client.SendHttpRequest("GET"));
    ASSERT_TRUE(client.SaveResponseToFile(path));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

struct RedirectCase {
    const char* name;
    HttpFixture::Scheme from;
    HttpFixture::Scheme to;
    bool followed;
};

class RedirectSchemeTest : public ::testing::TestWithParam<RedirectCase> {};

// A redirect may not take a request from https to plain http; the other ways are
// followed. The target must not even be contacted when the redirect is refused.
TEST_P(RedirectSchemeTest, HttpsNeverFallsBackToHttp) {
    // Shows whether the target was contacted at all, which matters when the redirect must be
    // refused.
    std::atomic<int> targetHits{0};
    HttpFixture target(
        [&](HTTPServerRequest&, HTTPServerResponse& response) {
            ++targetHits;
            Reply(response, "arrived");
        },
        GetParam().to);
    // The target is built first so that its URL exists when the origin's handler redirects to it.
    const std::string location = target.Url("/end");
    HttpFixture origin(
        [&](HTTPServerRequest&, HTTPServerResponse& response) {
            // Every request to the origin gets a 302 Found pointing at the target.
            response.redirect(location, Poco::Net::HTTPResponse::HTTP_FOUND);
        },
        GetParam().from);

    WinHttpClient client(origin.Url("/start"));
    EXPECT_EQ(client.SendHttpRequest("GET"), GetParam().followed) << client.GetLastErrorText();
    EXPECT_EQ(targetHits.load(), GetParam().followed ? 1 : 0);
    if (GetParam().followed) {
        EXPECT_EQ(client.GetResponseContent(), "arrived");
    }
}

// The generator lambda turns each case's name into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, RedirectSchemeTest,
                         ::testing::Values(RedirectCase{"HttpsToHttp", HttpFixture::Scheme::kHttps,
                                                        HttpFixture::Scheme::kHttp, false},
                                           RedirectCase{"HttpsToHttps", HttpFixture::Scheme::kHttps,
                                                        HttpFixture::Scheme::kHttps, true},
                                           RedirectCase{"HttpToHttps", HttpFixture::Scheme::kHttp,
                                                        HttpFixture::Scheme::kHttps, true},
                                           RedirectCase{"HttpToHttp", HttpFixture::Scheme::kHttp,
                                                        HttpFixture::Scheme::kHttp, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain that starts on plain http but reaches https may not drop back to http.
TEST(RedirectChainTest, HttpsInTheMiddleForbidsALaterHttpHop) {
    std::atomic<int> lastHits{0};
    HttpFixture last([&](HTTPServerRequest&, HTTPServerResponse& response) {
        ++lastHits;
        Reply(response, "arrived");
    });
    // The servers are built from the last hop back to the first, because each handler captures the
    // next hop's URL by reference.
    const std::string lastUrl = last.Url("/end");
    HttpFixture middle(
        [&](HTTPServerRequest&, HTTPServerResponse& response) {
            response.redirect(lastUrl, Poco::Net::HTTPResponse::HTTP_FOUND);
        },
        HttpFixture::Scheme::kHttps);
    const std::string middleUrl = middle.Url("/middle");
    HttpFixture first([&](HTTPServerRequest&, HTTPServerResponse& response) {
        response.redirect(middleUrl, Poco::Net::HTTPResponse::HTTP_FOUND);
    });

    WinHttpClient client(first.Url("/start"));
    // first is plain http, middle is https, and last is plain http again. The last hop is refused
    // with kSecureFailure, and the last server is never contacted.
    EXPECT_FALSE(client.SendHttpRequest("GET"));
    EXPECT_EQ(client.GetLastError(), HttpError::kSecureFailure) << client.GetLastErrorText();
    EXPECT_EQ(lastHits.load(), 0);
}

struct StreamCase {
    const char* name;
    std::string body;
    std::size_t maxBytes;
    bool ok;
    std::uint32_t error;
};

class ResponseFileTest : public ::testing::TestWithParam<StreamCase> {};

// With a response file the body never collects in memory; the target appears
// only when it is saved, whole and private, and a failure leaves nothing behind.
TEST_P(ResponseFileTest, BodyStreamsToDiskAndAppearsOnlyWhenSaved) {
    Testing::TempFolder folder;
    HttpFixture server([](HTTPServerRequest&, HTTPServerResponse& response) {
        Reply(response, GetParam().body, "text/html");
    });
    // The out folder does not exist yet, and the successful cases show that saving creates it.
    const std::string path = (folder.path() / "out" / "body.bin").string();
    WinHttpClient client(server.Url("/body"));
    client.SetMaxResponseBytes(GetParam().maxBytes);
    client.SetResponseFile(path);
    const bool sent = client.SendHttpRequest("GET");
    EXPECT_EQ(sent, GetParam().ok) << client.GetLastErrorText();
    // With a response file set, the memory buffer stays at zero bytes and the raw bytes stay
    // empty, whether or not the request succeeds.
    EXPECT_EQ(client.GetResponseBufferSize(), 0u) << "the body was kept in memory";
    EXPECT_TRUE(client.GetRawResponseBytes().empty());
    // The target path is still absent after the request; it appears only when SaveResponseToFile
    // is called.
    EXPECT_FALSE(std::filesystem::exists(path)) << "visible before it was saved";
    if (GetParam().ok) {
        EXPECT_EQ(client.GetResponseByteCountReceived(), GetParam().body.size());
        ASSERT_TRUE(client.SaveResponseToFile(path));
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == GetParam().body);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // 0600 means read and write for the owner and nothing for anyone else.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
        EXPECT_EQ(client.GetLastError(), GetParam().error);
        // After a failed request there is nothing to save.
        EXPECT_FALSE(client.SaveResponseToFile(path));
    }
    // Listing out afterwards catches leftover temporary files: on success only body.bin may
    // remain, and on failure nothing may.
    std::vector<std::string> left;
    if (std::filesystem::exists(folder.path() / "out")) {
        for (const auto& e : std::filesystem::directory_iterator(folder.path() / "out")) {
            left.push_back(e.path().filename().string());
        }
    }
    EXPECT_EQ(left,
              GetParam().ok ? std::vector<std::string>{"body.bin"} : std::vector<std::string>{});
}

// A 3 MiB body under a 4 MiB limit succeeds, while 4096 bytes against a limit of 1000 fails with
// kNotEnoughMemory. An unclosed 50000-byte page fails with kInvalidData, as it does in memory, and
// a closed page succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseFileTest,
    ::testing::Values(
        // Far beyond the memory limit set here: a file has its own, larger bound.
        StreamCase{"LargerThanMemoryBuffer", std::string(3u << 20, 'b'), 4u << 20, true, 0},
        StreamCase{"OverTheLimit", std::string(4096, 'b'), 1000, false,
                   HttpError::kNotEnoughMemory},
        StreamCase{"IncompletePage", "<html><body>" + std::string(50000, 'x'), 1u << 20, false,
                   HttpError::kInvalidData},
        StreamCase{"CompletePage", "<html>" + std::string(50000, 'x') + "</html>", 1u << 20, true,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumoba::Service
