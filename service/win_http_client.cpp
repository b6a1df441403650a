/*
 * Runs one HTTP GET or POST at a time through a reusable libcurl easy handle; the setters fill
 * fields that SendHttpRequest turns into transfer options. During curl_easy_perform, libcurl calls
 * the static callbacks with this object. Headers gather in responseHeader_, the body goes either
 * to a growing buffer or to a response file, and the hop and cancel checks can abort the transfer.
 * Afterwards SendHttpRequest parses the final headers, maps any failure to an HttpError code and
 * text, decodes a buffered body to UTF-8, and rejects an incomplete HTML page of a GET.
 * SaveResponseToFile then commits the streamed file or writes the buffer.
 */
#include "service/win_http_client.h"

#include <Poco/String.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <utility>

#include "platform/atomic_file.h"
#include "service/charset_decoder.h"

namespace Lumoba::Service {

namespace {

// session_ is kept as an untyped pointer, and every libcurl call casts it back here.
CURL* AsCurl(void* handle) { return static_cast<CURL*>(handle); }

void InitCurlOnce() {
    static std::once_flag once;
    // curl_global_init must run once per process before any easy handle is created; call_once
    // keeps that true when clients start on several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The comparison ignores case, so "content-length:" matches "Content-Length:".
    return text.size() >= prefix.size() &&
           Poco::icompare(std::string(text.substr(0, prefix.size())), std::string(prefix)) == 0;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // A text made only of blanks gives an empty view.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Splits a header block into its lines (CRLF or LF separated).
std::vector<std::string_view> HeaderLines(std::string_view block) {
    std::vector<std::string_view> lines;
    while (!block.empty()) {
        // Example: "A: 1\r\nB: 2\r\n" gives "A: 1" and "B: 2". A blank line gives an empty entry,
        // but a block that ends in a newline adds no empty last entry.
        auto end = block.find('\n');
        std::string_view line = block.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return lines;
}

std::uint32_t ErrorForCurlCode(CURLcode code) {
    // Maps the transport codes that callers can tell apart. Every other code becomes
    // kConnectionError, including the write error caused by a refused header block.
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::kTimeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpError::kNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return HttpError::kCannotConnect;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpError::kUnrecognizedScheme;
        case CURLE_URL_MALFORMAT:
            return HttpError::kInvalidUrl;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return HttpError::kSecureFailure;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_FILESIZE_EXCEEDED:
            return HttpError::kNotEnoughMemory;
        default:
            return HttpError::kConnectionError;
    }
}

// Owns the header list handed to the transport for one request.
struct HeaderList {
    curl_slist* list = nullptr;
    // Frees the whole list when the request's scope ends; by then SendHttpRequest has detached it
    // from the handle.
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& line) {
        // curl_slist_append returns null on failure and leaves the old list intact, so keeping the
        // old pointer drops only this line.
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    }
};

struct NamedHeader {
    std::string name;
    std::string value;
};

// Adds a header, joining the values of a header that is already present with "; ".
void CoalesceHeader(std::vector<NamedHeader>& headers, std::string_view name,
                    std::string_view value) {
    // Names match without regard to case: "Accept: a" followed by "accept: b" gives one header,
    // "Accept: a; b", under the first spelling.
    for (NamedHeader& header : headers) {
        if (Poco::icompare(header.name, std::string(name)) == 0) {
            header.value += "; ";
            header.value += value;
            return;
        }
    }
    headers.push_back({std::string(name), std::string(value)});
}

}  // namespace

WinHttpClient::WinHttpClient(std::string url) : requestUrl_(std::move(url)) {}

WinHttpClient::~WinHttpClient() {
    if (session_ != nullptr) curl_easy_cleanup(AsCurl(session_));
}

void WinHttpClient::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
    resolveTimeoutMs_ = resolveMs;
    connectTimeoutMs_ = connectMs;
    sendTimeoutMs_ = sendMs;
    receiveTimeoutMs_ = receiveMs;
}
void WinHttpClient::SetAdditionalRequestHeaders(std::string headers) {
    additionalRequestHeaders_ = std::move(headers);
}
void WinHttpClient::SetUserAgent(std::string userAgent) { userAgent_ = std::move(userAgent); }
void WinHttpClient::SetProxy(std::string proxy) { proxy_ = std::move(proxy); }
void WinHttpClient::SetProxyUsername(std::string user) { proxyUsername_ = std::move(user); }
void WinHttpClient::SetProxyPassword(std::string password) { proxyPassword_ = std::move(password); }
void WinHttpClient::SetAdditionalRequestCookies(std::string cookies) {
    additionalRequestCookies_ = std::move(cookies);
}
void WinHttpClient::SetDataToSend(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // A null pointer means no body, whatever the size. A non-null pointer with size 0 still marks
    // an empty body as present, which makes a GET send one.
    dataToSend_.assign(bytes, bytes + (data != nullptr ? size : 0));
    hasDataToSend_ = data != nullptr;
}
void WinHttpClient::SetRequireValidSsl(bool require) { requireValidSsl_ = require; }
void WinHttpClient::SetResponseCharset(std::string charset) {
    responseCharset_ = std::move(charset);
}
void WinHttpClient::SetCharsetFixed(bool fixed) { charsetFixed_ = fixed; }
void WinHttpClient::SetProgressCallback(ProgressCallback callback) {
    progressCallback_ = std::move(callback);
}
void WinHttpClient::SetByteProgressCallback(ByteProgressCallback callback) {
    byteProgressCallback_ = std::move(callback);
}
void WinHttpClient::SetMaxResponseBytes(std::size_t maxBytes) {
    // The limit is at least 1 byte, so 0 becomes 1.
    maxResponseBytes_ = std::max<std::size_t>(maxBytes, 1);
}
void WinHttpClient::SetResponseFile(std::string path) { responseFilePath_ = std::move(path); }

std::string_view WinHttpClient::GetRawResponseBytes() const {
    if (responseFile_) return {};  // the body went to the response file
    // After doubling, the buffer may be larger than the body; only the first bodyLength_ bytes are
    // the reply.
    return {responseBytes_.data(), bodyLength_};
}

void WinHttpClient::Fail(std::uint32_t error, std::string text) {
    lastError_ = error;
    lastErrorText_ = std::move(text);
}

void WinHttpClient::ResetResponse() {
    responseHeader_.clear();
    responseContent_.clear();
    // A charset fixed with SetCharsetFixed survives between requests; otherwise the headers decide
    // it anew.
    if (!charsetFixed_) responseCharset_.clear();
    responseBytes_.clear();
    responseByteCountReceived_ = 0;
    bodyLength_ = 0;
    bodyFailed_ = false;
    bodyFailureText_.clear();
    secureHopSeen_ = false;
    insecureHopRefused_ = false;
    responseFile_.reset();
    streamedHtmlOpen_ = false;
    streamedHtmlClose_ = false;
    streamTail_.clear();
    responseByteCount_ = 0;
    responseCookies_.clear();
    statusCode_.clear();
    // Clears the previous request's error, so lastError_ reflects only this request.
    lastError_ = HttpError::kNone;
    lastErrorText_.clear();
}

std::size_t WinHttpClient::WriteHeader_cb(char* data, std::size_t size, std::size_t count,
                                          void* self) {
    auto* client = static_cast<WinHttpClient*>(self);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    // A new status line starts the block again: after a redirect or an interim
    // "100 Continue" only the final reply's headers count.
    if (StartsWithNoCase(line, "HTTP/")) client->responseHeader_.clear();
    // More than 1 MiB of headers after the last status line makes the callback return 0. libcurl
    // treats that as a write error and ends the transfer.
    if (client->responseHeader_.size() + bytes > (1u << 20)) return 0;  // absurd header block
    client->responseHeader_.append(line);
    return bytes;
}

int WinHttpClient::Progress_cb(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    const std::atomic<bool>* cancel = static_cast<WinHttpClient*>(self)->cancel_;
    // Any nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which SendHttpRequest
    // reports as kCancelled.
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

int WinHttpClient::BeforeRequest_cb(void* self, char*, char*, int, int) {
    auto* client = static_cast<WinHttpClient*>(self);
    char* scheme = nullptr;
    // This runs before the first request and before each redirect, and CURLINFO_SCHEME gives the
    // scheme of the hop about to be sent.
    curl_easy_getinfo(AsCurl(client->session_), CURLINFO_SCHEME, &scheme);
    const bool secure = scheme != nullptr && Poco::icompare(std::string(scheme), "https") == 0;
    if (secure) {
        client->secureHopSeen_ = true;
    } else if (client->secureHopSeen_) {
        client->insecureHopRefused_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

std::size_t WinHttpClient::WriteBody_cb(char* data, std::size_t size, std::size_t count,
                                        void* self) {
    auto* client = static_cast<WinHttpClient*>(self);
    const std::size_t bytes = size * count;
    // When a response path is set, responseFile_ is created before curl_easy_perform, so the
    // choice between file and buffer is fixed for the whole transfer.
    const bool kept =
        client->responseFile_ ? client->StreamBody(data, bytes) : client->AppendBody(data, bytes);
    // Returning fewer bytes than were given makes libcurl stop with a write error; bodyFailed_ and
    // its text then record why.
    if (!kept) return 0;  // makes the transfer fail
    return bytes;
}

bool WinHttpClient::StreamBody(const char* data, std::size_t size) {
    // The announced length and progress are handled before the size check, so the callbacks see
    // the bytes received so far, not counting this chunk.
    NoteAnnouncedLength();
    ReportProgress();
    // Example: with a 1000-byte limit and 900 bytes already written, a 200-byte chunk makes 1100,
    // so the transfer stops and none of the chunk is written.
    if (bodyLength_ + size > maxResponseBytes_) {
        bodyFailed_ = true;
        bodyFailureText_ = "reply body too large";
        return false;
    }
    if (!responseFile_->Write({data, size})) {
        bodyFailed_ = true;
        bodyFailureText_ = "cannot write the response file";
        return false;
    }
    bodyLength_ += size;
    // The incomplete-page check of a text reply, on the stream: the tail of the
    // previous chunk joins this one so a tag split between them is found.
    std::string window = streamTail_;
    window.append(data, size);
    streamedHtmlOpen_ = streamedHtmlOpen_ || window.find("<html>") != std::string::npos;
    streamedHtmlClose_ = streamedHtmlClose_ || window.find("</html>") != std::string::npos;
    constexpr std::size_t kTailBytes = 6;  // one less than "</html>"
    // The window keeps its last 6 bytes. A chunk ending in "</htm" followed by one starting with
    // "l>" still forms "</html>" in the next window.
    streamTail_ = window.substr(window.size() > kTailBytes ? window.size() - kTailBytes : 0);
    return true;
}

void WinHttpClient::NoteAnnouncedLength() {
    // This runs only until a length is found. The first body chunk arrives after the final
    // headers, so the block then holds that reply's Content-Length. If several Content-Length
    // lines appear the last one wins, and an unparsable value leaves 0, meaning unknown.
    if (responseByteCount_ == 0) {
        // The announced length is known once the headers are in.
        for (std::string_view line : HeaderLines(responseHeader_)) {
            if (StartsWithNoCase(line, "Content-Length:")) {
                // 15 is the length of "Content-Length:".
                const std::string digits(Trim(line.substr(15)));
                try {
                    responseByteCount_ = std::stoull(digits);
                } catch (const std::exception&) {
                    responseByteCount_ = 0;
                }
            }
        }
    }
}

bool WinHttpClient::AppendBody(const char* data, std::size_t size) {
    NoteAnnouncedLength();
    ReportProgress();
    const std::size_t needed = bodyLength_ + size;
    if (needed > maxResponseBytes_) {
        bodyFailed_ = true;
        bodyFailureText_ = "reply body too large";
        return false;
    }
    // responseBytes_.size() is the capacity in use, while bodyLength_ is how much of it holds
    // reply bytes.
    if (needed > responseBytes_.size()) {
        // Double until the chunk fits: one chunk may be larger than the whole buffer.
        std::size_t grown = responseBytes_.size();
        while (grown < needed) grown *= 2;
        try {
            responseBytes_.resize(grown, '\0');
        } catch (const std::bad_alloc&) {
            bodyFailed_ = true;
            bodyFailureText_ = "reply body too large";
            return false;
        }
    }
    std::memcpy(responseBytes_.data() + bodyLength_, data, size);
    bodyLength_ = needed;
    return true;
}

void WinHttpClient::ReportProgress() const {
    // The byte callback receives a total of 0 when no Content-Length is known.
    if (byteProgressCallback_) byteProgressCallback_(bodyLength_, responseByteCount_);
    if (progressCallback_ && responseByteCount_ != 0) {
        // A compressed reply announces its compressed length; never report over 100.
        const double percent =
            static_cast<double>(bodyLength_) * 100.0 / static_cast<double>(responseByteCount_);
        // Example: 512 bytes of an announced 2048 reports 25, and a decompressed body that grows
        // past 2048 reports 100.
        progressCallback_(std::min(percent, 100.0));
    }
}

void WinHttpClient::ParseResponseHeader() {
    std::vector<std::string> cookies;
    // The header block is parsed again after the transfer, so any length noted during it is
    // replaced by the final reply's value, or by 0.
    responseByteCount_ = 0;
    for (std::string_view line : HeaderLines(responseHeader_)) {
        if (StartsWithNoCase(line, "Content-Length:")) {
            try {
                responseByteCount_ = std::stoull(std::string(Trim(line.substr(15))));
            } catch (const std::exception&) {
                responseByteCount_ = 0;
            }
        } else if (StartsWithNoCase(line, "Set-Cookie:")) {
            const std::string_view cookie = Trim(line.substr(11));
            if (!cookie.empty()) cookies.emplace_back(cookie);
        }
    }
    if (!charsetFixed_) {
        responseCharset_.clear();
        // The search covers the whole header block, so the first "charset=" in any header wins.
        // Lower-casing keeps every position unchanged, so indexes found in lower also apply to
        // responseHeader_.
        const std::string lower = Poco::toLower(responseHeader_);
        const auto at = lower.find("charset=");
        if (at != std::string::npos) {
            std::size_t pos = at + 8;
            // Example: 'Content-Type: text/html; charset="GBK"' gives GBK. An opening quote is
            // skipped, then letters, digits, '-' and '_' are taken up to the first other byte.
            if (pos < responseHeader_.size() && responseHeader_[pos] == '"') ++pos;
            while (pos < responseHeader_.size()) {
                const char c = responseHeader_[pos];
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) break;
                responseCharset_ += c;
                ++pos;
            }
        }
    }
    std::string joined;
    for (const std::string& cookie : cookies) {
        if (!joined.empty()) joined += "; ";
        joined += cookie;
    }
    responseCookies_ = std::string(Trim(joined));
    // Example: Set-Cookie lines "a=1; Path=/" and "b=2" give "a=1; Path=/; b=2;". With no cookies
    // the string stays empty.
    if (!responseCookies_.empty() && responseCookies_.back() != ';') responseCookies_ += ';';
}

bool WinHttpClient::SendHttpRequest(std::string_view verb) {
    // Everything from the previous request is cleared first, so a failure below leaves no stale
    // reply behind.
    ResetResponse();
    if (requestUrl_.empty()) {
        Fail(HttpError::kPathNotFound, "empty URL");
        return false;
    }
    const std::string method = Poco::toUpper(std::string(verb));
    // Only GET and POST are accepted, in any letter case.
    if (method != "GET" && method != "POST") {
        Fail(HttpError::kInvalidParameter, "unsupported verb");
        return false;
    }

    InitCurlOnce();
    if (session_ == nullptr) {
        session_ = curl_easy_init();
        if (session_ == nullptr) {
            Fail(HttpError::kInternalError, "cannot open a transfer handle");
            return false;
        }
    } else {
        curl_easy_reset(AsCurl(session_));  // keeps the connection cache
    }
    CURL* curl = AsCurl(session_);

    // The host, for callers that log or compare it.
    requestHost_.clear();
    // curl_url parses the request URL on its own here. If it cannot, requestHost_ stays empty and
    // the transfer itself reports the bad URL.
    if (CURLU* url = curl_url()) {
        if (curl_url_set(url, CURLUPART_URL, requestUrl_.c_str(), 0) == CURLUE_OK) {
            char* host = nullptr;
            if (curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr) {
                requestHost_ = host;
                curl_free(host);
            }
        }
        curl_url_cleanup(url);
    }

    curl_easy_setopt(curl, CURLOPT_URL, requestUrl_.c_str());
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters when several
    // threads run transfers.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.c_str());
    // Only http and https may be used, both for the first request and for redirects, unless the
    // redirect setting below narrows this further.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves https for plain http: that would expose the request
    // and its reply to anyone on the way.
    const bool secure = StartsWithNoCase(requestUrl_, "https:");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // The same rule for a chain that reaches https on the way: each hop is checked.
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &WinHttpClient::BeforeRequest_cb);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // At most 10 redirects are followed; one more makes the transfer fail.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Offer every encoding the transport can decode and decode the body, so callers
    // always see the plain content even when they ask for compression themselves.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");

    // The transport has no separate resolve timeout; name resolution is part of
    // connecting. Sending and receiving are bounded by a stall timeout: a peer that
    // moves no byte for that long ends the request.
    if (connectTimeoutMs_ > 0 || resolveTimeoutMs_ > 0) {
        // Example: a resolve timeout of 5000 ms and a connect timeout of 10000 ms give one 15000
        // ms connect limit.
        curl_easy_setopt(
            curl, CURLOPT_CONNECTTIMEOUT_MS,
            static_cast<long>(std::max(connectTimeoutMs_, 0) + std::max(resolveTimeoutMs_, 0)));
    }
    const int stallMs = std::max(sendTimeoutMs_, receiveTimeoutMs_);
    if (stallMs > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Falling below 1 byte per second for the whole period ends the transfer. The period is
        // the larger of the send and receive timeouts rounded up to whole seconds, so 1500 ms
        // gives 2 s.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((stallMs + 999) / 1000));
    }
    // totalTimeoutMs_ bounds the whole transfer, redirects included.
    if (totalTimeoutMs_ > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long{totalTimeoutMs_});
    // The progress callback is installed only when a cancel flag is set, and NOPROGRESS 0 is what
    // makes libcurl call it.
    if (cancel_ != nullptr) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WinHttpClient::Progress_cb);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    // Verification uses the system's trusted authorities (the transport's default
    // store). Without requireValidSsl, certificate errors are ignored also for an
    // https address reached through a redirect.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, requireValidSsl_ ? 1L : 0L);
    // A value of 2 checks that the certificate names the host; 0 skips the name check.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, requireValidSsl_ ? 2L : 0L);

    std::vector<NamedHeader> headers;
    for (std::string_view line : HeaderLines(additionalRequestHeaders_)) {
        // Blank lines are skipped without recording an error.
        if (Trim(line).empty()) continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            // A line without a header name is refused; the request goes on without it.
            Fail(HttpError::kInvalidParameter, "header line without a name");
            continue;
        }
        CoalesceHeader(headers, Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    if (!additionalRequestCookies_.empty()) {
        // Cookies set with SetAdditionalRequestCookies are joined with "; " onto any Cookie line
        // from the header text.
        CoalesceHeader(headers, "Cookie", additionalRequestCookies_);
    }
    HeaderList headerList;
    for (const NamedHeader& header : headers) headerList.Add(header.name + ": " + header.value);
    headerList.Add("Expect:");  // no "100 Continue" round trip for bodies
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.list);

    if (!proxy_.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str());
        // An empty NOPROXY list sends every host through the proxy, even a host named in a
        // no_proxy environment variable.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        if (!proxyUsername_.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUsername_.c_str());
        }
        if (!proxyPassword_.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword_.c_str());
        }
    }

    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(dataToSend_.size()));
        // POSTFIELDS points at dataToSend_ without copying it, so the vector must stay unchanged
        // until curl_easy_perform returns. The explicit size lets the body contain null bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, dataToSend_.data());
    } else if (hasDataToSend_) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(dataToSend_.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, dataToSend_.data());
        // For a GET with a body, the data is set as for a POST, and CUSTOMREQUEST keeps GET as the
        // method name.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WinHttpClient::WriteHeader_cb);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WinHttpClient::WriteBody_cb);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // The error buffer lives on this stack frame, which is why it is detached from the handle
    // right after the transfer.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    if (!responseFilePath_.empty()) {
        responseFile_ = std::make_unique<Platform::AtomicFileWriter>(responseFilePath_);
        // If the response file cannot be opened, the request fails before any transfer starts.
        if (!responseFile_->IsOpen()) {
            responseFile_.reset();
            Fail(HttpError::kInternalError, "cannot create the response file");
            return false;
        }
    } else {
        try {
            // The buffer starts at kInitialBufferBytes, and AppendBody doubles it as needed.
            responseBytes_.assign(kInitialBufferBytes, '\0');
        } catch (const std::bad_alloc&) {
            Fail(HttpError::kNotEnoughMemory, "cannot allocate the body buffer");
            return false;
        }
    }

    // A header refusal above is only recorded; the transfer decides the outcome.
    const std::uint32_t headerError = lastError_;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // headerList frees its list when it goes out of scope, so the handle must stop pointing at it.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A status of 0 means no reply arrived, and statusCode_ then stays empty.
    if (status != 0) statusCode_ = std::to_string(status);
    // The headers are parsed even after a failure, so callers can still read the headers and
    // cookies of a partial reply.
    ParseResponseHeader();

    if (code != CURLE_OK) {
        if (responseFile_) responseFile_->Discard();
        // This is checked before the cancel case because the abort from BeforeRequest_cb also
        // returns CURLE_ABORTED_BY_CALLBACK.
        if (insecureHopRefused_) {
            Fail(HttpError::kSecureFailure, "redirect from https to http refused");
        } else if (code == CURLE_ABORTED_BY_CALLBACK) {
            Fail(HttpError::kCancelled, "request cancelled");
        } else if (bodyFailed_) {
            Fail(HttpError::kNotEnoughMemory, bodyFailureText_);
        } else {
            // libcurl's detailed error text is used when present; otherwise curl_easy_strerror
            // gives the generic text for the code.
            Fail(ErrorForCurlCode(code),
                 errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(code));
        }
        return false;
    }
    // After a successful transfer, a refused header line is still reported through lastError_ even
    // though the call returns true.
    lastError_ = headerError;

    ReportProgress();
    // This count is the body length as delivered after decoding, not the announced Content-Length.
    responseByteCountReceived_ = static_cast<std::uint32_t>(bodyLength_);
    bool incompletePage = false;
    if (responseFile_) {
        incompletePage = streamedHtmlOpen_ && !streamedHtmlClose_;
    } else {
        // Decoded with the charset from the headers or with the one the caller fixed.
        responseContent_ = DecodeToUtf8(GetRawResponseBytes(), responseCharset_);
        incompletePage = responseContent_.find("<html>") != std::string::npos &&
                         responseContent_.find("</html>") == std::string::npos;
    }
    // Only a GET is checked. A body containing "<html>" but not "</html>" counts as cut off, and a
    // streamed file is dropped.
    if (method == "GET" && incompletePage) {
        if (responseFile_) responseFile_->Discard();
        Fail(HttpError::kInvalidData, "incomplete HTML page");
        return false;
    }
    return true;
}

bool WinHttpClient::SaveResponseToFile(const std::string& path) {
    if (responseFile_) {
        // A streamed reply can only be committed to the path it was streamed to, and never when it
        // is empty.
        if (bodyLength_ == 0 || std::filesystem::path(path) != responseFile_->Target()) {
            return false;
        }
        return responseFile_->Commit();
    }
    // With no body, nothing is written and false is returned.
    if (responseBytes_.empty() || bodyLength_ == 0) return false;
    return Platform::WriteFileAtomically(path, GetRawResponseBytes());
}

}  // namespace Lumoba::Service
