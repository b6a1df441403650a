/*
 * Builds the tab pages' bridge object from the table's tab column, chosen at compile time.
 */
#include "browser/web_extension/c_external_call.h"

#include "browser/web_extension/bridge_method_table.h"

namespace Lumoba::Web {

namespace {

constexpr auto kMethods = BridgeMethodsOn<BridgePage::Tab>();

}  // namespace

CExternalCall::CExternalCall(Platform::HWND frameWindow) : BridgeObject(kMethods, frameWindow) {}

}  // namespace Lumoba::Web
