// The router over HTTP against the in-process service: users, accounts and groups,
// catalogue and update replies, and every kind of bad request.
#include "platform/atomic_file.h"
#include "tests/server/service_fixture.h"

namespace Lumoba::Server::Testing {
namespace {

using RouterTest = ServiceFixture;

// Registers a user, checks the name lookups, then stops the service and scans every data file for
// the password text and for loose permissions.
TEST_F(RouterTest, RegisteredUserExistsAndPasswordIsNeverStoredInClear) {
    const std::string password = "Plain-Text-Pass-731";
    const std::int64_t id = Register("player01", password, "小萤火");
    EXPECT_GT(id, 0);
    // Keeping ids below 2^53 means a double, which is what JSON numbers become in a browser, holds
    // each one exactly.
    EXPECT_LT(id, std::int64_t{1} << 53);

    EXPECT_TRUE(
        Router({"user.accountHasUserName", {{"userName", "player01"}}})["accountHasUserName"]
            .asBool());
    EXPECT_FALSE(
        Router({"user.accountHasUserName", {{"userName", "player02"}}})["accountHasUserName"]
            .asBool());
    EXPECT_TRUE(Router({"user.accountHasNickName", {{"nickName", "小萤火"}}})["accountHasNickName"]
                    .asBool());

    // A second registration of either name is refused with an error object.
    RouterQuery again{"user.register",
                      {{"userName", "player01"}, {"password", "another1"}, {"nickname", "x"}},
                      {},
                      {"password"}};
    // The fourth field leaves password out of the signature, as clients do, so this reaches the
    // duplicate check and gets 1008 rather than a signature error.
    EXPECT_EQ(Router(again)["code"].asString(), "1008");

    // Neither the store file nor its journal holds the password text.
    m_service.reset();
    for (const auto& entry : std::filesystem::directory_iterator(DataDir())) {
        const auto bytes = Platform::ReadWholeFile(entry.path());
        ASSERT_TRUE(bytes) << entry.path();
        // The scan compares raw bytes, so the password must not appear anywhere in the store file
        // or in its journal.
        EXPECT_EQ(bytes->find(password), std::string::npos) << entry.path();
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions() &
                      (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << entry.path();
    }
    // The directory itself must also deny all access to group and others.
    EXPECT_EQ(std::filesystem::status(DataDir()).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST_F(RouterTest, RegisterSignatureLeavesThePasswordOut) {
    // Signed with the password included: the service must refuse it, since clients
    // leave it out.
    RouterQuery signedWithPassword{
        "user.register", {{"userName", "player03"}, {"password", "secret99"}, {"nickname", "n3"}}};
    // Here password is not in the excluded set, so the signature covers it and the service answers
    // with signature error 1001.
    EXPECT_EQ(Router(signedWithPassword)["code"].asString(), "1001");
}

TEST_F(RouterTest, SavedAccountComesBackInTheTreeWithItsIds) {
    const std::int64_t user = Register("player10", "secret10", "nick10");
    const Json::Value account =
        Router(ForUser(user, "account.save",
                       {{"title", "萤火小镇"},
                        {"url", "http://127.0.0.1/games/site/"},
                        {"pageUserId", "account"},
                        {"pagePasswordId", "password"},
                        {"userName", "hero"},
                        {"password", std::string(60, 'p')}}));  // a long, line-broken value
    // A reply carrying a code is an error object, and the styled dump shows which one.
    ASSERT_FALSE(account.isMember("code")) << account.toStyledString();
    EXPECT_GT(account["accountChildId"].asInt64(), 0);
    EXPECT_GT(account["accountGroupId"].asInt64(), 0);
    EXPECT_EQ(account["password"].asString(), std::string(60, 'p'));

    const Json::Value tree = Router(ForUser(user, "account.get"));
    ASSERT_TRUE(tree["accountGroups"].isArray());
    ASSERT_EQ(tree["accountGroups"].size(), 2u);  // the two groups every user starts with
    EXPECT_EQ(tree["accountGroups"][0]["title"].asString(), "最近添加帐号");
    const Json::Value& ungrouped = tree["accountGroups"][1];
    EXPECT_EQ(ungrouped["title"].asString(), "未分组帐号");
    ASSERT_EQ(ungrouped["children"].size(), 1u);
    // The child in the tree must equal the save reply field for field, ids included.
    EXPECT_EQ(ungrouped["children"][0], account);

    // Another user sees nothing of it and cannot change it.
    const std::int64_t other = Register("player11", "secret11", "nick11");
    // A second user's tree has the same starting groups, and every one of them is empty.
    for (const Json::Value& group : Router(ForUser(other, "account.get"))["accountGroups"]) {
        EXPECT_EQ(group["children"].size(), 0u);
    }
    const std::string child = std::to_string(account["accountChildId"].asInt64());
    // Updating another user's account by its id is refused with 1009.
    EXPECT_EQ(Router(ForUser(other, "account.update", {{"title", "x"}},
                             {{"accountChildId", child}}))["code"]
                  .asString(),
              "1009");

    // Update, then delete.
    const Json::Value updated = Router(
        ForUser(user, "account.update", {{"userName", "hero2"}}, {{"accountChildId", child}}));
    // The update changes only the fields it sends, so the title is kept.
    EXPECT_EQ(updated["userName"].asString(), "hero2");
    EXPECT_EQ(updated["title"].asString(), "萤火小镇");
    Router(ForUser(user, "account.delete", {}, {{"accountChildId", child}}));
    // Index 1 is the ungrouped group shown above.
    EXPECT_EQ(Router(ForUser(user, "account.get"))["accountGroups"][1]["children"].size(), 0u);
}

// Creates a group, files an account in it, renames the group, then deletes it and checks that the
// account survives.
TEST_F(RouterTest, GroupsAreSavedRenamedAndDeletedWithoutLosingAccounts) {
    const std::int64_t user = Register("player20", "secret20", "nick20");
    const Json::Value group = Router(ForUser(user, "accountGroup.save", {{"title", "RPG"}}));
    ASSERT_GT(group["accountGroupId"].asInt64(), 0) << group.toStyledString();
    EXPECT_EQ(group["title"].asString(), "RPG");
    const std::string groupId = std::to_string(group["accountGroupId"].asInt64());
    // Saving the same title again returns the same group.
    EXPECT_EQ(Router(ForUser(user, "accountGroup.save", {{"title", "RPG"}}))["accountGroupId"],
              group["accountGroupId"]);

    const Json::Value account = Router(ForUser(
        user, "account.save", {{"title", "t"}, {"userName", "u"}}, {{"accountGroupId", groupId}}));
    EXPECT_EQ(account["accountGroupId"], group["accountGroupId"]);

    EXPECT_EQ(Router(ForUser(user, "accountGroup.update", {{"title", "角色扮演"}},
                             {{"accountGroupId", groupId}}))["title"]
                  .asString(),
              "角色扮演");
    // Renaming onto another group's title is refused.
    EXPECT_EQ(Router(ForUser(user, "accountGroup.update", {{"title", "未分组帐号"}},
                             {{"accountGroupId", groupId}}))["code"]
                  .asString(),
              "1008");

    // The delete answers with the id it removed.
    EXPECT_EQ(Router(ForUser(user, "accountGroup.delete", {},
                             {{"accountGroupId", groupId}}))["accountGroupId"],
              group["accountGroupId"]);
    const Json::Value tree = Router(ForUser(user, "account.get"));
    ASSERT_EQ(tree["accountGroups"].size(), 2u);
    const Json::Value& ungrouped = tree["accountGroups"][1];
    EXPECT_EQ(ungrouped["title"].asString(), "未分组帐号");
    // The account from the deleted group now sits among the ungrouped accounts.
    ASSERT_EQ(ungrouped["children"].size(), 1u);
    EXPECT_EQ(ungrouped["children"][0]["accountChildId"], account["accountChildId"]);

    // A group the client never learnt the id of is deleted by its title.
    EXPECT_FALSE(
        Router(ForUser(user, "accountGroup.delete", {{"title", "最近添加帐号"}})).isMember("code"));
    // After deleting one of the two starting groups by title, only the ungrouped group is left.
    EXPECT_EQ(Router(ForUser(user, "account.get"))["accountGroups"].size(), 1u);
}

// Checks three replies: catalogue lookup by letters, the update check, and the avatar reply.
TEST_F(RouterTest, CatalogueUpdateAndAvatarReplies) {
    const Json::Value names = Router({"app.getName", {{"Letters", "fk"}}});
    ASSERT_EQ(names["appNames"].size(), 1u);
    const Json::Value& row = names["appNames"][0];
    // A catalogue row is a five-element array: id, name, icon URL, category and a non-empty fifth
    // field.
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].asString(), "1001");
    EXPECT_EQ(row[1].asString(), "方块飞船");
    EXPECT_EQ(row[2].asString(), m_service->BaseUrl() + "/static/icons/ship.gif");
    EXPECT_EQ(row[3].asString(), "休闲");
    EXPECT_FALSE(row[4].asString().empty());
    // No match: one row with an empty name, which tells the address bar to stop asking.
    const Json::Value none = Router({"app.getName", {{"Letters", "qqqq"}}});
    ASSERT_EQ(none["appNames"].size(), 1u);
    // The name sits at column 1 of the single row.
    EXPECT_EQ(none["appNames"][0][1].asString(), "");

    const Json::Value check =
        Router({"upgrade.versioncheck", {{"versionId", "1.0.0"}, {"istest", "true"}}});
    EXPECT_EQ(check["version"].asString(), "1.2.3");
    EXPECT_TRUE(check["hasUpdate"].asBool());
    // rfind with position 0 tests only the start of the string, so this checks that the download
    // URL begins with the service's base URL.
    EXPECT_EQ(check["url"].asString().rfind(m_service->BaseUrl(), 0), 0u);
    EXPECT_FALSE(Router({"upgrade.versionget"})["version"].asString().empty());

    const std::int64_t user = Register("player30", "secret30", "nick30");
    const Json::Value avatar = Router(ForUser(user, "avatar.get"));
    EXPECT_EQ(avatar["nickName"].asString(), "nick30");
    EXPECT_EQ(Get("/static/avatars/default.png").status, 200);
}

// name becomes the test name, query is sent exactly as written, and code is the error code
// expected back.
struct BadRequestCase {
    const char* name;
    std::string query;
    const char* code;
};

class RouterBadRequestTest : public ServiceFixture,
                             public ::testing::WithParamInterface<BadRequestCase> {};

// Appends a sign that nothing computed, for rows whose signature must fail.
std::string WithSign(std::string query, const std::string& sign) { return query + "&sign=" + sign; }

// After every bad request, a valid query must still be answered, which shows the service is still
// up.
TEST_P(RouterBadRequestTest, AnswersWithAnErrorObjectAndStaysUp) {
    const Json::Value reply = RouterRaw(GetParam().query);
    EXPECT_EQ(reply["code"].asString(), GetParam().code) << reply.toStyledString();
    EXPECT_TRUE(reply["message"].isString());
    // Still serving afterwards.
    EXPECT_EQ(Router({"app.getName", {{"Letters", "fk"}}})["appNames"].size(), 1u);
}

// A wrapper so table rows can build a correctly signed query inline.
std::string Signed(const RouterQuery& q) { return q.Build(); }

// The codes expected here are 1001 for a bad signature, 1002 for an unknown appKey, 1003 for a
// query that cannot be parsed, 1004 for bad Base64, 1005 for an unknown method, 1006 for a missing
// or unknown user, and 1007 for invalid values.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouterBadRequestTest,
    ::testing::Values(
        BadRequestCase{"MissingSign", "appKey=00001&method=app.getName", "1001"},
        BadRequestCase{"WrongSign",
                       WithSign("appKey=00001&method=app.getName", std::string(40, 'A')), "1001"},
        BadRequestCase{"TamperedValue",
                       [] {
                           // Changes the first character of the Base64 value after the signature
                           // is computed. The query still parses and decodes, but the signature no
                           // longer matches.
                           std::string q = Signed({"app.getName", {{"Letters", "fk"}}});
                           // 8 is the length of "Letters=", so the edit lands on the value's first
                           // character.
                           return q.replace(q.find("Letters=") + 8, 1,
                                            "Y");  // "Zms=" becomes "Yms="
                       }(),
                       "1001"},
        BadRequestCase{"UnknownAppKey", Signed({"app.getName", {}, {}, {}, "00009"}), "1002"},
        BadRequestCase{"BadEscape", "appKey=00001&method=app.getName&Letters=%G1&sign=x", "1003"},
        BadRequestCase{"NoMethod", "appKey=00001&sign=x", "1003"},
        BadRequestCase{"PieceWithoutValue", "appKey=00001&method&sign=x", "1003"},
        BadRequestCase{"BadBase64", Signed({"app.getName", {}, {{"Letters", "not*base64"}}}),
                       "1004"},
        BadRequestCase{"NotUtf8", Signed({"app.getName", {{"Letters", "\xFF\xFE"}}}), "1007"},
        BadRequestCase{"UnknownMethod", Signed({"account.steal"}), "1005"},
        BadRequestCase{"NoUser", Signed({"account.get"}), "1006"},
        BadRequestCase{"UnknownUser", Signed({"account.get", {}, {{"userId", "12345"}}}), "1006"},
        BadRequestCase{"NegativeUser", Signed({"account.get", {}, {{"userId", "-1"}}}), "1006"},
        BadRequestCase{"RegisterWithoutPassword",
                       Signed({"user.register", {{"userName", "abcdef"}, {"nickname", "n"}}}),
                       "1007"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call sends one malformed id or title, or leaves one out.
TEST_F(RouterTest, BadIdsAndTitlesAreRefused) {
    const std::int64_t user = Register("player40", "secret40", "nick40");
    EXPECT_EQ(Router(ForUser(user, "account.update", {{"title", "t"}},
                             {{"accountChildId", "abc"}}))["code"]
                  .asString(),
              "1007");
    // The accountChildId is missing entirely, which is refused just like a non-numeric id.
    EXPECT_EQ(Router(ForUser(user, "account.update", {{"title", "t"}}))["code"].asString(), "1007");
    EXPECT_EQ(Router(ForUser(user, "accountGroup.save", {{"title", ""}}))["code"].asString(),
              "1007");
    // A group id that does not belong to this user answers 1009, while the account delete below
    // succeeds.
    EXPECT_EQ(Router(ForUser(user, "accountGroup.update", {{"title", "x"}},
                             {{"accountGroupId", "999999"}}))["code"]
                  .asString(),
              "1009");
    // Deleting what is not stored is not an error: the store already is as asked.
    EXPECT_FALSE(Router(ForUser(user, "account.delete", {}, {{"accountChildId", "999999"}}))
                     .isMember("code"));
}

TEST_F(RouterTest, RepeatedNamesAreSignedWithTheFirstValue) {
    RouterQuery q{"app.getName", {{"Letters", "fk"}}};
    // A later repetition is carried in the URL but not signed, and not used.
    const Json::Value reply = RouterRaw(q.Build() + "&Letters=" + "eXhoeA%3D%3D");
    EXPECT_EQ(reply["appNames"][0][1].asString(), "方块飞船");
}

}  // namespace
}  // namespace Lumoba::Server::Testing
