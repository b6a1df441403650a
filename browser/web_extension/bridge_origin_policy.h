#pragma once
// Which documents get the script bridge: a frame whose own document and whose
// top-level document both come from the service origin. A page of any other
// origin, a frame of another origin inside a service page and a service frame
// inside a foreign page (which could drive it with crafted addresses) get
// nothing, so they cannot reach the main window.
#include <string_view>

namespace Lumoba::Web {

// True when both addresses have exactly the scheme, host and port of
// `serviceOrigin` ("http://127.0.0.1:18080"). Anything unparsable is refused.
bool MayUseBridge(std::string_view frameUri, std::string_view mainFrameUri,
                  std::string_view serviceOrigin);

}  // namespace Lumoba::Web
