// What the main window accepts from the service's pages: the addresses a page may
// open, "callSelf" requests, "OpenGame" payloads and the tab that gets a folder answer.
#include "frame/bridge_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/settings_page_handler.h"

using namespace Lumoba::Frame;

namespace {

// Scheme checks ignore case. about:blank is accepted but not about:config. A line break, a bare
// scheme, an empty or relative address, and an address longer than kMaxPageAddressBytes are all
// refused.
TEST(BridgeRequestsTest, AddressesAPageMayOpen) {
    struct Case {
        std::string address;
        bool openable;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/games/canvas/", true},
        {"HTTPS://example.org/", true},
        {"lumoba://settings", true},
        {"about:blank", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<script>1</script>", false},
        {"about:config", false},
        {"http://", false},
        {"", false},
        {"http://a/\nb", false},
        {"http://a/" + std::string(kMaxPageAddressBytes, 'x'), false},
        {"/relative/path", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenablePageAddress(c.address), c.openable) << c.address;
}

TEST(BridgeRequestsTest, CallSelfRequests) {
    using Kind = SiteRequest::Kind;
    struct Case {
        const char* json;
        Kind kind;
        const char* site;
    };
    // An object whose "site" is an openable string opens that site, and any other object is
    // relayed. A non-string site, a non-object, truncated JSON, empty text and deeply nested
    // arrays are all Invalid.
    const Case cases[] = {
        {R"({"site":"http://127.0.0.1/g"})", Kind::OpenSite, "http://127.0.0.1/g"},
        {R"({"func":"refreshGames","params":""})", Kind::Relay, ""},
        {R"({})", Kind::Relay, ""},
        {R"j({"site":"javascript:alert(1)"})j", Kind::Invalid, ""},
        {R"({"site":42})", Kind::Invalid, ""},
        {R"(["site"])", Kind::Invalid, ""},
        {R"({"site":)", Kind::Invalid, ""},
        {"", Kind::Invalid, ""},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         Kind::Invalid, ""},
    };
    for (const Case& c : cases) {
        const SiteRequest r = ParseSiteRequest(c.json);
        EXPECT_EQ(r.kind, c.kind) << c.json;
        EXPECT_EQ(r.site, c.site) << c.json;
    }
}

// Both a bare address and a JSON object are accepted, and "site" wins over "url" when both are
// present. An unopenable address or no address at all gives a false result.
TEST(BridgeRequestsTest, GameAddresses) {
    EXPECT_EQ(GameAddress("http://h/games/1"), "http://h/games/1");
    EXPECT_EQ(GameAddress(R"({"url":"http://h/games/2"})"), "http://h/games/2");
    EXPECT_EQ(GameAddress(R"({"site":"https://h/3","url":"http://h/4"})"), "https://h/3");
    EXPECT_FALSE(GameAddress(R"({"name":"no address"})"));
    EXPECT_FALSE(GameAddress("javascript:void(0)"));
    EXPECT_FALSE(GameAddress(""));
}

TEST(BridgeRequestsTest, FolderAnswerGoesToTheAskingTabOrTheCurrentOne) {
    // Only tabs 2 and 7 have a window in this lookup.
    const SettingsPageHandler::TabWindowLookup tabs = [](int id) -> Lumoba::Platform::HWND {
        return id == 2 || id == 7 ? 100 + id : 0;
    };
    // The asking tab is answered when the lookup finds it. Otherwise the answer falls back to the
    // current tab, here 2, and with no lookup and current tab 0 the result is 0.
    EXPECT_EQ(SettingsPageHandler::ReplyTab(7, 2, tabs), 7);
    EXPECT_EQ(SettingsPageHandler::ReplyTab(0, 2, tabs), 2);  // the bridge sends dwData 0
    EXPECT_EQ(SettingsPageHandler::ReplyTab(9, 2, tabs), 2);  // not a registered tab
    EXPECT_EQ(SettingsPageHandler::ReplyTab(~0ull, 2, tabs), 2);
    EXPECT_EQ(SettingsPageHandler::ReplyTab(7, 0, nullptr), 0);
}

}  // namespace
