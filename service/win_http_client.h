#pragma once
// A small synchronous HTTP client on libcurl. One object performs one request at a
// time; its transfer handle stays open between requests so connections are reused.
//
// Text is UTF-8 throughout: the body is decoded from its declared charset into
// `GetResponseContent()`, the raw bytes stay available for downloads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::Platform {
class AtomicFileWriter;
}

namespace Lumoba::Service {

// Error values kept in `GetLastError()`; they follow the numbering that callers of
// the client know from other platforms.
namespace HttpError {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kPathNotFound = 3;       // empty URL
inline constexpr std::uint32_t kNotEnoughMemory = 8;    // body over the limit or unallocatable
inline constexpr std::uint32_t kInvalidData = 13;       // incomplete HTML page
inline constexpr std::uint32_t kInvalidParameter = 87;  // verb or header refused
inline constexpr std::uint32_t kInternalError = 12004;  // transport could not be set up
inline constexpr std::uint32_t kInvalidUrl = 12005;
inline constexpr std::uint32_t kUnrecognizedScheme = 12006;
inline constexpr std::uint32_t kNameNotResolved = 12007;
inline constexpr std::uint32_t kTimeout = 12002;
inline constexpr std::uint32_t kCancelled = 12017;
inline constexpr std::uint32_t kCannotConnect = 12029;
inline constexpr std::uint32_t kConnectionError = 12030;
inline constexpr std::uint32_t kSecureFailure = 12175;
}  // namespace HttpError

class WinHttpClient {
  public:
    // Percentage of the announced length received so far.
    using ProgressCallback = std::function<void(double percent)>;
    // Bytes received so far and the announced length (0 when none was announced).
    using ByteProgressCallback = std::function<void(std::uint64_t received, std::uint64_t total)>;

    // The body buffer starts at this size and doubles when a reply needs more.
    static constexpr std::size_t kInitialBufferBytes = 10240;
    // Default limit of a body kept in memory.
    static constexpr std::size_t kDefaultMaxResponseBytes = 256u << 20;

    explicit WinHttpClient(std::string url);
    ~WinHttpClient();
    WinHttpClient(const WinHttpClient&) = delete;
    WinHttpClient& operator=(const WinHttpClient&) = delete;

    // Timeouts in milliseconds; 0 leaves the transport's default. The resolve
    // timeout has no separate control in the transport and is part of connecting.
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    // A bound of the whole request, from connecting to the last body byte; 0 (the
    // default) leaves only the timeouts above, which a peer that sends a byte now
    // and then never reaches.
    void SetTotalTimeout(int totalMs) { totalTimeoutMs_ = totalMs; }
    // While `*cancel` is true the transfer ends (kCancelled) at its next progress
    // check, a fraction of a second at most. The flag must outlive the requests.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    // Extra header lines ("Name: value", separated by CRLF). A header named twice
    // is sent once with its values joined by "; ". A line without a name is refused
    // (recorded in the last error) and the request goes on without it.
    void SetAdditionalRequestHeaders(std::string headers);
    void SetUserAgent(std::string userAgent);
    // A fixed proxy "host:port"; when empty, the http_proxy / https_proxy /
    // no_proxy environment applies.
    void SetProxy(std::string proxy);
    void SetProxyUsername(std::string user);
    void SetProxyPassword(std::string password);
    void SetAdditionalRequestCookies(std::string cookies);
    void SetDataToSend(const void* data, std::size_t size);
    // When set, https certificates are verified against the system's trusted
    // authorities and a failure ends the request (kSecureFailure). Off by default:
    // then certificate errors are ignored. Either way a redirect from https to
    // plain http is refused.
    void SetRequireValidSsl(bool require);
    // When set, the charset given here is used instead of the reply's header.
    void SetResponseCharset(std::string charset);
    void SetCharsetFixed(bool fixed);
    void SetProgressCallback(ProgressCallback callback);
    void SetByteProgressCallback(ByteProgressCallback callback);
    // Limit of the body, in memory or in the response file.
    void SetMaxResponseBytes(std::size_t maxBytes);
    // Streams the body of the next requests into a temporary file next to `path`
    // instead of memory; SaveResponseToFile(path) then puts it in place. The text
    // and raw-byte getters stay empty. An empty path goes back to memory. The file
    // is only written by SaveResponseToFile with this same path.
    void SetResponseFile(std::string path);

    // Performs the request with "GET" or "POST" (any case). False on any failure;
    // `GetLastError()` tells why.
    bool SendHttpRequest(std::string_view verb = "GET");

    const std::string& GetResponseContent() const { return responseContent_; }
    const std::string& GetResponseHeader() const { return responseHeader_; }
    const std::string& GetResponseCookies() const { return responseCookies_; }
    const std::string& GetResponseCharset() const { return responseCharset_; }
    const std::string& GetStatusCode() const { return statusCode_; }
    const std::string& GetRequestHost() const { return requestHost_; }
    const std::string& GetRequestUrl() const { return requestUrl_; }
    // The announced Content-Length (0 when absent).
    std::uint64_t GetResponseByteCount() const { return responseByteCount_; }
    std::uint32_t GetResponseByteCountReceived() const { return responseByteCountReceived_; }
    // The raw (transfer-decoded) body bytes.
    std::string_view GetRawResponseBytes() const;
    // Current size of the body buffer; grows from kInitialBufferBytes by doubling.
    std::size_t GetResponseBufferSize() const { return responseBytes_.size(); }
    std::uint32_t GetLastError() const { return lastError_; }
    // The transport's own description of the last failure, for diagnostics.
    const std::string& GetLastErrorText() const { return lastErrorText_; }

    // Writes the received body to `path` (replaced atomically, mode 0600). False when
    // nothing was received or the file cannot be written. A body streamed to the
    // response file is renamed into place (once; `path` must be on its file system).
    bool SaveResponseToFile(const std::string& path);

  private:
    void ResetResponse();
    void ParseResponseHeader();
    bool AppendBody(const char* data, std::size_t size);
    bool StreamBody(const char* data, std::size_t size);
    void NoteAnnouncedLength();
    void ReportProgress() const;
    void Fail(std::uint32_t error, std::string text);

    static std::size_t WriteBody_cb(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t WriteHeader_cb(char* data, std::size_t size, std::size_t count, void* self);
    static int Progress_cb(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
    static int BeforeRequest_cb(void* self, char* remoteIp, char* localIp, int remotePort,
                                int localPort);

    void* session_ = nullptr;  // the curl easy handle, opened on first use
    bool requireValidSsl_ = false;
    std::string requestUrl_;
    std::string requestHost_;
    std::string responseHeader_;
    std::string responseContent_;
    std::string responseCharset_;
    std::vector<char> responseBytes_;
    std::uint32_t responseByteCountReceived_ = 0;
    std::size_t bodyLength_ = 0;
    bool bodyFailed_ = false;
    // A hop of the current request went over https; a later plain http hop is refused.
    bool secureHopSeen_ = false;
    bool insecureHopRefused_ = false;
    std::string bodyFailureText_;
    ProgressCallback progressCallback_;
    ByteProgressCallback byteProgressCallback_;
    std::uint64_t responseByteCount_ = 0;
    std::string responseCookies_;
    std::string additionalRequestCookies_;
    std::vector<char> dataToSend_;
    bool hasDataToSend_ = false;
    std::string additionalRequestHeaders_;
    std::string proxy_;
    std::uint32_t lastError_ = HttpError::kNone;
    std::string lastErrorText_;
    std::string statusCode_;
    std::string userAgent_ = "WinHttpClient";
    bool charsetFixed_ = false;
    std::string proxyUsername_;
    std::string proxyPassword_;
    int resolveTimeoutMs_ = 0;
    int connectTimeoutMs_ = 60000;
    int sendTimeoutMs_ = 30000;
    int receiveTimeoutMs_ = 30000;
    int totalTimeoutMs_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
    std::size_t maxResponseBytes_ = kDefaultMaxResponseBytes;
    std::string responseFilePath_;
    std::unique_ptr<Platform::AtomicFileWriter> responseFile_;
    // Whether a streamed body holds "<html>" and "</html>", and its last bytes, so
    // a tag split across two chunks is still found.
    bool streamedHtmlOpen_ = false;
    bool streamedHtmlClose_ = false;
    std::string streamTail_;
};

}  // namespace Lumoba::Service
