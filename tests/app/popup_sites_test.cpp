// The sites allowed to open windows without a click: how an address names its
// site, and the list file, which is bounded, private and read back whole.
#include "app/popup_sites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "tests/support/xdg_folders.h"

using namespace Lumoba::App;

namespace {

TEST(PopupSitesTest, AnAddressNamesItsSite) {
    struct Case {
        const char* address;
        std::optional<std::string> site;
    };
    const Case cases[] = {
        {"http://games.example/play?x=1#top", "http://games.example"},
        {"HTTPS://Games.Example:8443/", "https://games.example:8443"},
        {"http://games.example:80/", "http://games.example"},
        {"https://games.example:443/x", "https://games.example"},
        {"http://games.example:443/", "http://games.example:443"},
        {"http://user:secret@games.example/", "http://games.example"},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080"},
        {"http://[::1]:9000/", "http://[::1]:9000"},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"about:blank", std::nullopt},
        {"data:text/html,x", std::nullopt},
        {"lumoba://home", std::nullopt},
        {"http:///nohost", std::nullopt},
        {"not an address", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PopupSiteOf(c.address), c.site) << c.address;
    const std::string longHost = "http://" + std::string(400, 'a') + ".example/";
    EXPECT_EQ(PopupSiteOf(longHost), std::nullopt);
}

TEST(PopupSitesTest, TheListTakesOnlySiteNamesAndIsBounded) {
    PopupSiteList list;
    EXPECT_TRUE(list.Add("http://a.example"));
    EXPECT_FALSE(list.Add("http://a.example"));  // there already
    for (const char* bad : {"http://a.example/", "HTTP://b.example", "http://b.example:80",
                            "b.example", "file:///", ""})
        EXPECT_FALSE(list.Add(bad)) << bad;
    EXPECT_EQ(list.Size(), 1u);
    for (std::size_t i = list.Size(); i < kMaxPopupSites; ++i)
        ASSERT_TRUE(list.Add("http://s" + std::to_string(i) + ".example"));
    EXPECT_FALSE(list.Add("http://one-too-many.example"));
    EXPECT_EQ(list.Size(), kMaxPopupSites);

    EXPECT_EQ(PopupSiteList::FromJson("{\"a\":1}"), std::nullopt);
    EXPECT_EQ(PopupSiteList::FromJson("not json"), std::nullopt);
    const auto mixed =
        PopupSiteList::FromJson(R"(["http://a.example", 7, null, "javascript:x", ["x"],
                                    "https://b.example:8443", "http://a.example"])");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->ToJson(), R"(["http://a.example","https://b.example:8443"])");
}

class PopupSitesFileTest : public Lumoba::Testing::TempXdgFolder {};

TEST_F(PopupSitesFileTest, TheFileIsPrivateAndReadBackWhileDamageGivesAnEmptyList) {
    const auto file = File("popup-sites.json");
    EXPECT_EQ(PopupSiteList::Load(file).Size(), 0u);  // missing
    PopupSiteList list;
    ASSERT_TRUE(list.Add("http://a.example"));
    ASSERT_TRUE(list.Add("https://b.example"));
    ASSERT_TRUE(list.Save(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const PopupSiteList back = PopupSiteList::Load(file);
    EXPECT_EQ(back.ToJson(), list.ToJson());

    for (const std::string& damaged : {std::string("[\"http://a.example\""), std::string("{}"),
                                       std::string(kMaxPopupSitesFileBytes + 1, ' ')}) {
        WriteFile(file, damaged);
        EXPECT_EQ(PopupSiteList::Load(file).Size(), 0u) << damaged.substr(0, 40);
    }
}

}  // namespace
