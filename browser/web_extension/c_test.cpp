/*
 * Builds the login pages' bridge object from the table's login column. Its lookup logs a debug
 * line, then defers to the shared lookup.
 */
#include "browser/web_extension/c_test.h"

#include <glib.h>

#include "browser/web_extension/bridge_method_table.h"

namespace Lumoba::Web {

namespace {

constexpr auto kMethods = BridgeMethodsOn<BridgePage::Login>();

}  // namespace

CTest::CTest(Platform::HWND frameWindow) : BridgeObject(kMethods, frameWindow) {}

std::optional<DISPID> CTest::GetIDsOfNames(std::string_view name) const {
    g_debug("CTest::GetIDsOfNames");
    return BridgeObject::GetIDsOfNames(name);
}

}  // namespace Lumoba::Web
