#pragma once
// Builds signed router requests and hands them to the request queue.
//
// A request is a GET of the router address followed by the common parameters, the
// caller's Base64-encoded and plain parameters, the method, the user id (for the
// methods that need a logged-in user) and the signature. The queue (the worker
// threads of the application) is plugged in as a job sink, so this layer does not
// depend on the application layer.
//
// Use from one thread (the UI thread); the queue is the only hand-over.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace Json {
class Value;
}

namespace Lumoba::Service {

using RouterParams = std::map<std::string, std::string>;
using RouterExclusions = std::set<std::string>;

// Receives a finished request: its identifier and the full URL.
using RequestJobSink = std::function<void(std::int32_t identifier, const std::string& url)>;

// A request as it goes out, with the text its signature was computed over.
struct RouterRequest {
    std::int32_t identifier = 0;
    std::string url;
    RouterParams signing;  // name -> signed value (first value of each name)
};

class RouterClient {
  public:
    // `routerAddress` ends with "/router?".
    RouterClient(std::string routerAddress, RequestJobSink sink);

    // The logged-in user: 0 or less is nobody (logout sets -1).
    void SetCurrentUserId(std::int64_t userId) { currentUserId_ = userId; }
    std::int64_t CurrentUserId() const { return currentUserId_; }

    // The common parameters: "appKey", "locale", "messageFormat", "v".
    const RouterParams& CommonParams() const { return commonParams_; }
    void SetCommonParam(const std::string& name, const std::string& value);
    void SetRouterAddress(std::string routerAddress) { routerAddress_ = std::move(routerAddress); }

    // The encoded parameters of the next SendRequestWithExclusions; the caller fills
    // them beforehand. They are cleared once the request is built, so a password
    // does not linger in memory.
    RouterParams& PendingEncodedParams() { return pendingEncoded_; }

    // Builds the request without queueing it; nullopt when it is dropped (no
    // logged-in user for a method that needs one, unknown method, unknown appKey).
    std::optional<RouterRequest> ComposeRequest(const RouterParams& encoded,
                                                const RouterParams& plain, int index,
                                                std::int32_t subId,
                                                const RouterExclusions& exclusions) const;

    // ComposeRequest, then the request goes to the job sink. False when dropped.
    bool BuildRequest(const RouterParams& encoded, const RouterParams& plain, int index,
                      std::int32_t subId, const RouterExclusions& exclusions);
    // Encoded parameters only, sub-id 0, nothing excluded.
    bool SendRequest(const RouterParams& encoded, int index);
    // PendingEncodedParams() with the given sub-id and exclusions.
    bool SendRequestWithExclusions(int index, std::int32_t subId,
                                   const RouterExclusions& exclusions);
    // A record: string members go Base64-encoded, integer members as decimal text,
    // members of other types are not sent. False for a value that is not an object.
    bool SendJsonRequest(const Json::Value& record, int index, std::int32_t subId);

  private:
    std::string routerAddress_;
    RequestJobSink sink_;
    RouterParams commonParams_;
    RouterParams pendingEncoded_;
    std::int64_t currentUserId_ = -1;
};

}  // namespace Lumoba::Service
