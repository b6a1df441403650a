#include "browser/web_extension/bridge_origin_policy.h"

#include <gtest/gtest.h>

namespace Lumoba::Web {
namespace {

constexpr const char* kService = "http://127.0.0.1:18080";

struct OriginCase {
    const char* frame;
    const char* top;
    bool allowed;
};

class MayUseBridgeTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(MayUseBridgeTest, NeedsTheServiceOriginForFrameAndTop) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(MayUseBridge(c.frame, c.top, kService), c.allowed) << c.frame << " in " << c.top;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayUseBridgeTest,
    ::testing::Values(
        OriginCase{"http://127.0.0.1:18080/portlets", "http://127.0.0.1:18080/portlets", true},
        OriginCase{"HTTP://127.0.0.1:18080/a?b#c", "http://127.0.0.1:18080/", true},
        OriginCase{"http://127.0.0.1:18081/", "http://127.0.0.1:18081/", false},  // other port
        OriginCase{"https://127.0.0.1:18080/", "https://127.0.0.1:18080/", false},
        OriginCase{"http://localhost:18080/", "http://localhost:18080/", false},
        OriginCase{"http://127.0.0.1:18081/", "http://127.0.0.1:18080/", false},  // foreign child
        OriginCase{"http://127.0.0.1:18080/", "http://127.0.0.1:18081/", false},  // foreign top
        OriginCase{"http://evil@127.0.0.1:18080/", "http://127.0.0.1:18080/", false},
        OriginCase{"about:blank", "http://127.0.0.1:18080/", false},
        OriginCase{"data:text/html,x", "http://127.0.0.1:18080/", false},
        OriginCase{"", "", false}));

TEST(MayUseBridge, DefaultPortsCompareEqual) {
    EXPECT_TRUE(
        MayUseBridge("http://games.example/x", "http://games.example:80/", "http://games.example"));
    // A service address that does not parse allows nothing, even for addresses that would
    // otherwise match.
    EXPECT_FALSE(MayUseBridge("http://127.0.0.1:18080/", "http://127.0.0.1:18080/", "not a url"));
}

}  // namespace
}  // namespace Lumoba::Web
