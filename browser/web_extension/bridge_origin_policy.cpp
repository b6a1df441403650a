/*
 * Parses the service origin, the frame's address and the top-level address, and grants the bridge
 * only when all three have the same scheme, host and port.
 */
#include "browser/web_extension/bridge_origin_policy.h"

#include "service/service_endpoints.h"

namespace Lumoba::Web {

namespace {

bool SameOrigin(const Service::ServiceOrigin& a, const Service::ServiceOrigin& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace

bool MayUseBridge(std::string_view frameUri, std::string_view mainFrameUri,
                  std::string_view serviceOrigin) {
    const auto service = Service::ParseOrigin(serviceOrigin);
    if (!service) return false;
    const auto frame = Service::ParseOrigin(frameUri);
    const auto top = Service::ParseOrigin(mainFrameUri);
    // Both comparisons must hold, so a service frame inside a foreign top-level page fails the
    // second one.
    return frame && top && SameOrigin(*frame, *service) && SameOrigin(*top, *service);
}

}  // namespace Lumoba::Web
