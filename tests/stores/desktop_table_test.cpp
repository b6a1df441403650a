#include "stores/desktop_table.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/xdg_folders.h"

namespace Lumoba::Utils {
namespace {

using namespace Poco::Data::Keywords;
using Result = DesktopTable::Result;

class DesktopTableTest : public Testing::TempXdgFolder {
  protected:
    std::filesystem::path Db() const { return root_ / "data" / "Lumoba" / "url.db"; }

    static std::string AddRequest(int desk, const std::string& appId) {
        return R"({"func":"add","args":{"desk":)" + std::to_string(desk) + R"(,"appId":")" + appId +
               R"(","isFolder":"false"}})";
    }
};

TEST_F(DesktopTableTest, CreatesTheTableWithTheExactStatementAndOneRow) {
    EXPECT_EQ(DesktopDatabasePath(), Db());
    DesktopTable table(Db());
    ASSERT_TRUE(table.IsOpen());
    DesktopTable again(Db());  // the second insert of row 1 is ignored
    ASSERT_TRUE(again.IsOpen());

    Poco::Data::Session session(Poco::Data::SQLite::Connector::KEY, Db().string());
    std::string sql;
    int rows = 0;
    session << "SELECT sql FROM sqlite_master WHERE name = 'tb_desktop'", into(sql), now;
    session << "SELECT COUNT(*) FROM tb_desktop", into(rows), now;
    EXPECT_EQ(sql,
              "CREATE TABLE tb_desktop(_id INT NOT NULL PRIMARY KEY, _sidebar VARCHAR,"
              "\t\t\t\t\t\t\t_desk1 VARCHAR, _desk2 VARCHAR, _desk3 VARCHAR, _desk4 VARCHAR, "
              "_desk5 VARCHAR,              _appxy VARCHAR, _dock VARCHAR, _wallpaper_id INT, "
              "_layout VARCHAR)");
    EXPECT_EQ(rows, 1);
    struct stat st {};
    ASSERT_EQ(::stat(Db().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DesktopTableTest, AddsIdsWithTrailingCommas) {
    DesktopTable table(Db());
    EXPECT_EQ(table.ColumnValue("_desk2"), "");  // NULL reads as empty
    EXPECT_EQ(table.HandleRequest(AddRequest(2, "A")), Result::Added);
    EXPECT_EQ(table.HandleRequest(AddRequest(2, "B")), Result::Added);
    EXPECT_EQ(table.ColumnValue("_desk2"), "A,B,");
}

TEST_F(DesktopTableTest, AnIdAppearsOnceOnTheWholeDesktop) {
    DesktopTable table(Db());
    ASSERT_EQ(table.Add(1, "game7"), Result::Added);
    EXPECT_EQ(table.Add(1, "game7"), Result::AlreadyPresent);
    EXPECT_EQ(table.Add(4, "game7"), Result::AlreadyPresent);
    EXPECT_EQ(table.Add(4, "game"), Result::Added);  // a prefix is another id
    EXPECT_EQ(table.ColumnValue("_desk1"), "game7,");
    EXPECT_EQ(table.ColumnValue("_desk4"), "game,");
}

TEST_F(DesktopTableTest, IdOnTheSidebarCountsAsPresent) {
    DesktopTable table(Db());
    {
        Poco::Data::Session session(Poco::Data::SQLite::Connector::KEY, Db().string());
        session << "UPDATE tb_desktop SET _sidebar = 'x,side,' WHERE _id = 1", now;
    }
    EXPECT_EQ(table.Add(3, "side"), Result::AlreadyPresent);
}

// The id travels as a bound parameter: quotes and SQL text are stored as they are.
TEST_F(DesktopTableTest, QuotesInIdsAreStoredLiterally) {
    DesktopTable table(Db());
    const std::string id = "x'; DROP TABLE tb_desktop; --";
    EXPECT_EQ(table.Add(5, id), Result::Added);
    EXPECT_EQ(table.ColumnValue("_desk5"), id + ",");
}

TEST_F(DesktopTableTest, DeleteLeavesTheTableUnchanged) {
    DesktopTable table(Db());
    table.Add(1, "a");
    EXPECT_EQ(table.HandleRequest(R"({"func":"delete","args":{"desk":1,"appId":"a"}})"),
              Result::Unchanged);
    EXPECT_EQ(table.ColumnValue("_desk1"), "a,");
}

class BadDesktopRequestTest : public DesktopTableTest,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(BadDesktopRequestTest, IsRefusedAndChangesNothing) {
    DesktopTable table(Db());
    EXPECT_EQ(table.HandleRequest(GetParam()), Result::Invalid);
    for (const char* column : {"_sidebar", "_desk1", "_desk2", "_desk3", "_desk4", "_desk5"}) {
        EXPECT_EQ(table.ColumnValue(column), "") << column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BadDesktopRequestTest,
    ::testing::Values("", "garbage", "[]", R"({"func":"move"})", R"({"func":"add"})",
                      R"({"func":"add","args":{"desk":"1","appId":"a"}})",
                      R"({"func":"add","args":{"desk":1,"appId":7}})",
                      R"({"func":"add","args":{"desk":0,"appId":"a"}})",
                      R"({"func":"add","args":{"desk":6,"appId":"a"}})",
                      R"({"func":"add","args":{"desk":-1,"appId":"a"}})",
                      R"({"func":"add","args":{"desk":4294967297,"appId":"a"}})",
                      R"({"func":"add","args":{"desk":1,"appId":""}})",
                      R"({"func":"add","args":{"desk":1,"appId":"a,b"}})",
                      R"({"func":"add","args":{"desk":1,"appId":")" + std::string(300, 'z') +
                          "\"}}"));

TEST_F(DesktopTableTest, UnopenableDatabaseFailsEveryRequest) {
    std::filesystem::create_directories(Db());  // a folder where the file should be
    DesktopTable table(Db());
    EXPECT_FALSE(table.IsOpen());
    EXPECT_EQ(table.Add(1, "a"), Result::Failed);
    EXPECT_EQ(table.ColumnValue("_desk1"), std::nullopt);
}

TEST_F(DesktopTableTest, MissingRowFailsWithoutInsertingAnything) {
    DesktopTable table(Db());
    {
        Poco::Data::Session session(Poco::Data::SQLite::Connector::KEY, Db().string());
        session << "DELETE FROM tb_desktop", now;
    }
    EXPECT_EQ(table.Add(1, "a"), Result::Failed);
}

}  // namespace
}  // namespace Lumoba::Utils
