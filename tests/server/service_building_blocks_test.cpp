// The service's building blocks: password hashes, versions, catalogue search, page paths.
#include <gtest/gtest.h>
#include <json/reader.h>

#include "server/game_catalogue.h"
#include "server/html_text.h"
#include "server/page_request_handler.h"
#include "server/password_hasher.h"
#include "server/upgrade_config.h"

namespace Lumoba::Server {
namespace {

// Hash returns an optional. Two hashes of the same password must differ, and neither may contain
// the password as plain text.
TEST(PasswordHasherTest, VerifiesOnlyTheRightPasswordAndSaltsEachHash) {
    const auto first = PasswordHasher::Hash("secret-1");
    const auto second = PasswordHasher::Hash("secret-1");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);  // a fresh salt each time
    EXPECT_EQ(first->find("secret-1"), std::string::npos);
    EXPECT_TRUE(PasswordHasher::Verify("secret-1", *first));
    EXPECT_FALSE(PasswordHasher::Verify("secret-2", *first));
    EXPECT_FALSE(PasswordHasher::Verify("", *first));
}

TEST(PasswordHasherTest, MalformedStoredTextNeverVerifies) {
    // Each entry is empty, lacks the dollar-separated layout, or breaks one part of it: a zero,
    // non-numeric or oversized count, non-hex text, another scheme name, or a well-formed value
    // whose digest does not match. Verify must refuse every one.
    for (const char* stored : {"", "secret", "pbkdf2-sha256$0$00$00", "pbkdf2-sha256$x$00$00",
                               "pbkdf2-sha256$1000$zz$00", "md5$1000$0011$0011",
                               "pbkdf2-sha256$99999999999$00$00", "pbkdf2-sha256$1000$0011$0011"}) {
        EXPECT_FALSE(PasswordHasher::Verify("secret", stored)) << stored;
    }
}

TEST(UpgradeConfigTest, ComparesVersionsNumerically) {
    // Parts compare as numbers, so 10 beats 3 and 9. "1.2" equals "1.2.0", so a missing part
    // counts as zero, and an empty version sorts before "1.0".
    EXPECT_LT(UpgradeConfig::CompareVersions("1.2.3", "1.2.10"), 0);
    EXPECT_GT(UpgradeConfig::CompareVersions("1.10", "1.9"), 0);
    EXPECT_EQ(UpgradeConfig::CompareVersions("1.2", "1.2.0"), 0);
    EXPECT_LT(UpgradeConfig::CompareVersions("", "1.0"), 0);
}

TEST(UpgradeConfigTest, OffersThePackageOnlyToOlderVersions) {
    Json::Value root;
    root["version"] = "2.0.0";
    root["url"] = "/static/packages/p.zip";
    root["md5"] = "0123456789abcdef0123456789abcdef";
    root["upfunctions"][0]["content"] = "a";
    root["upfunctions"][1] = 5;  // not an object: dropped
    const UpgradeConfig config = UpgradeConfig::FromJson(root);

    // The relative url is joined onto the given origin. Only the object entry of upfunctions
    // survives, which gives a size of one.
    const Json::Value older = config.CheckReply("1.9.9", "http://h:1");
    EXPECT_TRUE(older["hasUpdate"].asBool());
    EXPECT_EQ(older["url"].asString(), "http://h:1/static/packages/p.zip");
    EXPECT_EQ(older["md5"].asString(), root["md5"].asString());
    EXPECT_EQ(older["upfunctions"].size(), 1u);

    // An equal or newer installed version gets no update: hasUpdate is false, the current version
    // is still reported, and url and md5 are left empty.
    for (const char* installed : {"2.0.0", "2.1"}) {
        const Json::Value current = config.CheckReply(installed, "http://h:1");
        EXPECT_FALSE(current["hasUpdate"].asBool());
        EXPECT_EQ(current["version"].asString(), "2.0.0");
        EXPECT_EQ(current["url"].asString(), "");
        EXPECT_EQ(current["md5"].asString(), "");
    }
}

TEST(GameCatalogueTest, MatchesLettersNameOrIdWithoutCase) {
    Json::Value root;
    // The third entry lacks an id and the fourth has an empty name; FromJson drops both, so two
    // games remain.
    Json::Reader().parse(
        R"({"games": [
            {"id": "1", "name": "方块飞船", "letters": "fkfc", "url": "/a"},
            {"id": "2", "name": "Space Race", "letters": "sr"},
            {"name": "no id"},
            {"id": "4", "name": ""}
        ]})",
        root);
    const GameCatalogue catalogue = GameCatalogue::FromJson(root);
    ASSERT_EQ(catalogue.Games().size(), 2u);
    // Collects the names Search returns, in its order, so each expectation compares a whole result
    // list.
    auto names = [&](std::string_view letters) {
        std::vector<std::string> out;
        for (const GameEntry* game : catalogue.Search(letters)) out.push_back(game->name);
        return out;
    };
    // A query matches the letters field without case ("FK" in "fkfc"), part of the name ("飞船",
    // "race"), or the id ("2"). An empty or unmatched query gives no games.
    EXPECT_EQ(names("FK"), std::vector<std::string>{"方块飞船"});
    EXPECT_EQ(names("飞船"), std::vector<std::string>{"方块飞船"});
    EXPECT_EQ(names("race"), std::vector<std::string>{"Space Race"});
    EXPECT_EQ(names("2"), std::vector<std::string>{"Space Race"});
    EXPECT_TRUE(names("").empty());
    EXPECT_TRUE(names("zzz").empty());
}

TEST(PageResolveTest, FindsPagesAndNeverLeavesTheFolder) {
    const std::filesystem::path pages = LUMOBA_SOURCE_DIR "/server/pages";
    // A folder path resolves to its index.html, a bare page name gets .html appended, and "/"
    // gives the root index.
    EXPECT_EQ(PageRequestHandler::Resolve(pages, "/portlets"), pages / "portlets/index.html");
    EXPECT_EQ(PageRequestHandler::Resolve(pages, "/portlets/setCenter"),
              pages / "portlets/setCenter.html");
    EXPECT_EQ(PageRequestHandler::Resolve(pages, "/"), pages / "index.html");
    // Rejected: parent steps out of the folder, a dotted name, a path without its leading slash,
    // an encoded slash, a page that does not exist, and the empty path.
    for (const char* bad : {"/../CMakeLists.txt", "/portlets/../../catalogue.json", "/.hidden",
                            "portlets", "/static/..%2f", "/portlets/nothing", ""}) {
        EXPECT_FALSE(PageRequestHandler::Resolve(pages, bad)) << bad;
    }
}

TEST(HtmlTextTest, ScriptJsonCannotCloseTheScriptElement) {
    // The value holds a closing script tag, an ampersand and a raw three-byte sequence. ScriptJson
    // must leave none of them literally in its output, so the text can sit inside a script
    // element.
    const std::string json = ScriptJson(Json::Value("</script><b>&\xE2\x80\xA8"));
    EXPECT_EQ(json.find('<'), std::string::npos);
    EXPECT_EQ(json.find('&'), std::string::npos);
    EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
    // EscapeHtml replaces each of the five characters with its entity and leaves the rest as it
    // is.
    EXPECT_EQ(EscapeHtml("<a href=\"x\">'&"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;");
}

}  // namespace
}  // namespace Lumoba::Server
