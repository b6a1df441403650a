#pragma once
// What the browser process tells the script bridge in the web process: which
// object the pages get, where requests go and which origin may use them.
//
// It travels as the web extensions' initialisation data, a GVariant dictionary
// (a{sv}); both sides use the functions below so the layout lives in one place.
// Decoding refuses anything incomplete, so a bridge never starts half-configured.
#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window_types.h"

namespace Lumoba::Web {

// The object behind window.external.
enum class BridgeKind : std::uint8_t {
    ExternalCall = 0,  // CExternalCall: the tab pages
    Test = 1,          // CTest: the hidden login browser and the invitation window
};

struct BridgeInitData {
    BridgeKind kind = BridgeKind::ExternalCall;
    Platform::HWND frameWindow = 0;  // the main frame window that receives the requests
    std::int32_t tabId = -1;         // the tab of the browser process (for diagnostics)
    std::string serviceOrigin;       // "scheme://host[:port]" of the service
};

// A floating a{sv} GVariant (the caller sinks or hands it on).
inline GVariant* EncodeBridgeInitData(const BridgeInitData& data) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "kind",
                          g_variant_new_byte(static_cast<guint8>(data.kind)));
    g_variant_builder_add(&builder, "{sv}", "frameWindow", g_variant_new_uint64(data.frameWindow));
    g_variant_builder_add(&builder, "{sv}", "tabId", g_variant_new_int32(data.tabId));
    g_variant_builder_add(&builder, "{sv}", "serviceOrigin",
                          g_variant_new_string(data.serviceOrigin.c_str()));
    return g_variant_builder_end(&builder);
}

// std::nullopt when `variant` is not a dictionary with every member of the right
// type, or names an unknown kind.
inline std::optional<BridgeInitData> DecodeBridgeInitData(GVariant* variant) {
    if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE_VARDICT)) return std::nullopt;
    guint8 kind = 0;
    guint64 frame = 0;
    gint32 tab = -1;
    const char* origin = nullptr;
    if (!g_variant_lookup(variant, "kind", "y", &kind) ||
        !g_variant_lookup(variant, "frameWindow", "t", &frame) ||
        !g_variant_lookup(variant, "tabId", "i", &tab) ||
        !g_variant_lookup(variant, "serviceOrigin", "&s", &origin)) {
        return std::nullopt;
    }
    if (kind > static_cast<guint8>(BridgeKind::Test)) return std::nullopt;
    BridgeInitData data;
    data.kind = static_cast<BridgeKind>(kind);
    data.frameWindow = frame;
    data.tabId = tab;
    data.serviceOrigin = origin;
    return data;
}

}  // namespace Lumoba::Web
