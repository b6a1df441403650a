#pragma once
// window.external of the hidden login browser and of the invitation window:
// the tab pages' table without "callSelf", "callLocalDBSyncer" and
// "callRegister", "addFavorite" under id 112, and no "initSet".
#include "browser/web_extension/bridge_object.h"

namespace Lumoba::Web {

class CTest final : public BridgeObject {
  public:
    explicit CTest(Platform::HWND frameWindow);
    // Leaves a trace line for every lookup, as the login pages are debugged by it.
    std::optional<DISPID> GetIDsOfNames(std::string_view name) const override;
};

}  // namespace Lumoba::Web
