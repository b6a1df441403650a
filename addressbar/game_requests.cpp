/*
 * Sends one "app.getName" lookup through a RouterClient made for this call; its callback hands the
 * request to the worker thread, and the result is true only when the router sent it and the worker
 * queued it.
 */
#include "addressbar/game_requests.h"

#include "app/worker.h"
#include "service/router_client.h"
#include "service/router_method.h"
#include "service/service_endpoints.h"

namespace Lumoba::AddressBar {

bool SendGameLookup(std::int32_t number, const std::string& letters) {
    bool queued = false;
    Service::RouterClient router(Service::Endpoints().RouterUrl(),
                                 [&queued](std::int32_t id, const std::string& url) {
                                     queued = Thread::PostWorkJob(id, url);
                                 });
    router.PendingEncodedParams()["Letters"] = letters;
    return router.SendRequestWithExclusions(Service::kAppGetName, number, {}) && queued;
}

}  // namespace Lumoba::AddressBar
