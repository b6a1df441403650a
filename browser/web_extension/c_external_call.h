#pragma once
// window.external of the tab pages.
#include "browser/web_extension/bridge_object.h"

namespace Lumoba::Web {

class CExternalCall final : public BridgeObject {
  public:
    explicit CExternalCall(Platform::HWND frameWindow);
};

}  // namespace Lumoba::Web
