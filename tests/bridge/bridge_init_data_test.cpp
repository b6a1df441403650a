/*
 * Tests the GVariant that carries a page's bridge settings. EncodeBridgeInitData packs kind, frame
 * window, tab id and service origin, and DecodeBridgeInitData gives them back. Decoding yields
 * nothing for null, for a value that is not a dictionary, for an empty dictionary, for a missing
 * member, for a member of the wrong type and for an unknown kind.
 */
#include "browser/web_extension/bridge_init_data.h"

#include <gtest/gtest.h>

namespace Lumoba::Web {
namespace {

struct VariantDeleter {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

VariantPtr Parse(const char* text) {
    return VariantPtr(
        g_variant_ref_sink(g_variant_parse(nullptr, text, nullptr, nullptr, nullptr)));
}

TEST(BridgeInitData, RoundTrips) {
    BridgeInitData data{BridgeKind::Test, 0x1234500000007ull, 42, "http://127.0.0.1:9"};
    VariantPtr v(g_variant_ref_sink(EncodeBridgeInitData(data)));
    auto back = DecodeBridgeInitData(v.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, BridgeKind::Test);
    EXPECT_EQ(back->frameWindow, data.frameWindow);
    EXPECT_EQ(back->tabId, 42);
    EXPECT_EQ(back->serviceOrigin, "http://127.0.0.1:9");
}

TEST(BridgeInitData, RefusesIncompleteOrMistypedData) {
    EXPECT_FALSE(DecodeBridgeInitData(nullptr));
    // In the wrong-type case, kind is written as an int32 instead of a byte, and that alone makes
    // the whole value refused.
    for (const char* text : {
             "'just a string'",
             "@a{sv} {}",
             // a member missing
             "{'kind': <byte 0>, 'frameWindow': <uint64 5>, 'tabId': <7>}",
             // a member of the wrong type
             "{'kind': <0>, 'frameWindow': <uint64 5>, 'tabId': <7>, 'serviceOrigin': <'o'>}",
             // an unknown kind
             "{'kind': <byte 9>, 'frameWindow': <uint64 5>, 'tabId': <7>, 'serviceOrigin': <'o'>}",
         }) {
        VariantPtr v = Parse(text);
        ASSERT_TRUE(v) << text;
        EXPECT_FALSE(DecodeBridgeInitData(v.get())) << text;
    }
}

}  // namespace
}  // namespace Lumoba::Web
