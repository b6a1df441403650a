/*
 * Exercises UrlHistory against a real SQLite file inside a temporary XDG folder. Each test builds
 * a history through Start, which constructs it and then calls Initialise. Results are checked
 * through the class's own queries or by opening the file directly with a Poco Data session.
 * Suggest runs both QuerySuggestions and QueryPlain and demands they agree, so every ranking check
 * covers both query paths at once. The tests cover seeding, one row per address, ranking, the
 * nine-row cap, deletion, LIKE wildcards, title cutting and files that cannot be opened.
 */
#include "addressbar/url_history.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>

#include "tests/support/xdg_folders.h"

namespace Lumoba::AddressBar {
namespace {

using namespace Poco::Data::Keywords;

// Flattens a query result to its url strings. An empty optional, meaning a failed query, also
// gives an empty vector, so a caller that must tell failure from no rows has to check the optional
// itself.
std::vector<std::string> UrlsOf(const std::optional<std::vector<Url>>& rows) {
    std::vector<std::string> out;
    if (rows)
        for (const Url& r : *rows) out.push_back(r.url);
    return out;
}

// root_ comes from TempXdgFolder and is the temporary base; Db is where the history file is
// expected under it.
class UrlHistoryTest : public Testing::TempXdgFolder {
  protected:
    // The first test checks that this equals UrlHistoryPath(), so the library's own path lands at
    // root_/data/Lumoba/url.db here.
    std::filesystem::path Db() const { return root_ / "data" / "Lumoba" / "url.db"; }

    // Construction alone does not open anything; Initialise opens or creates the file. Tests that
    // call Start() and drop the result still create and seed the database.
    std::unique_ptr<UrlHistory> Start() {
        auto history = std::make_unique<UrlHistory>(Db());
        history->Initialise();
        return history;
    }

    // Counts rows through a separate session, bypassing UrlHistory, so it shows what is on disk.
    // The five seed rows make 5 the baseline.
    int RowCount() {
        Poco::Data::Session session(Poco::Data::SQLite::Connector::KEY, Db().string());
        int rows = 0;
        session << "SELECT COUNT(*) FROM tb_url", into(rows), now;
        return rows;
    }

    // Both ways of answering must agree; returns the urls.
    std::vector<std::string> Suggest(const UrlHistory& history, const std::string& text) {
        const auto fast = history.QuerySuggestions(text);
        const auto plain = history.QueryPlain(text);
        EXPECT_TRUE(fast.has_value()) << text;
        EXPECT_TRUE(plain.has_value()) << text;
        // Comparing only when both queries succeeded keeps a failed query from adding a second,
        // misleading mismatch failure.
        if (fast && plain) {
            EXPECT_EQ(*fast, *plain) << "text: " << text;
        }
        return UrlsOf(fast);
    }
};

TEST_F(UrlHistoryTest, FirstStartCreatesTheFileTableAndSeedsSecondStartKeepsThem) {
    EXPECT_EQ(UrlHistoryPath(), Db());
    ASSERT_FALSE(std::filesystem::exists(Db()));
    {
        auto history = Start();
        ASSERT_TRUE(history->IsOpen());
    }
    // Masking with 0777 drops the file-type bits, leaving the permission bits, which must be 0600
    // (owner read and write only).
    struct stat st {};
    ASSERT_EQ(::stat(Db().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A fresh database holds exactly five seed rows.
    EXPECT_EQ(RowCount(), 5);
    {
        Poco::Data::Session session(Poco::Data::SQLite::Connector::KEY, Db().string());
        std::string sql;
        session << "SELECT sql FROM sqlite_master WHERE name = 'tb_url'", into(sql), now;
        // The stored schema text must match exactly, including the run of tabs between columns, so
        // any change to the CREATE statement fails here.
        EXPECT_EQ(sql,
                  "CREATE TABLE tb_url(url VARCHAR NOT NULL PRIMARY KEY, domain VARCHAR,"
                  "\t\t\t\t\t\t\tpath VARCHAR, title VARCHAR, fragment VARCHAR)");
        // A seed title changed by hand survives the next start.
        session << "UPDATE tb_url SET title='mine' WHERE url='lumoba://zone'", now;
    }
    // The second start finds the table already there and must neither reseed nor overwrite: the
    // count stays 5 and the hand-edited title reads back.
    auto again = Start();
    ASSERT_TRUE(again->IsOpen());
    EXPECT_EQ(RowCount(), 5);
    const auto zone = again->QuerySuggestions("lumoba://zone");
    ASSERT_TRUE(zone && !zone->empty());
    EXPECT_EQ(zone->front().title, "mine");
}

TEST_F(UrlHistoryTest, OneRowPerAddressWithTheTitleOfTheFirstVisit) {
    auto history = Start();
    // The first visit to an address on tab 6 returns true and stores its title.
    EXPECT_TRUE(history->RecordVisit(6, "http://games.example/play/x?y=1#top", "First"));
    // The url is the primary key, so a repeat returns false and the title stays "First".
    EXPECT_FALSE(history->RecordVisit(7, "http://games.example/play/x?y=1#top", "Second"));
    // The internal pages' tabs never record.
    EXPECT_FALSE(history->RecordVisit(5, "http://internal.example/", "Internal"));
    // Tabs 0 and 5 are refused, so only one row is added: 5 seeds + 1 = 6.
    EXPECT_FALSE(history->RecordVisit(0, "http://home.example/", "Home"));
    EXPECT_EQ(RowCount(), 6);

    const auto rows = history->QuerySuggestions("games.example");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    // The row splits the address: domain without scheme, path without query or fragment, and
    // fragment without '#'. The query ?y=1 survives only in the full url.
    EXPECT_EQ(rows->front(), (Url{"http://games.example/play/x?y=1#top", "games.example", "/play/x",
                                  "First", "top"}));
    // The history of the next start is what was written.
    history.reset();
    auto again = Start();
    EXPECT_EQ(Suggest(*again, "games.example"),
              std::vector<std::string>{"http://games.example/play/x?y=1#top"});
}

TEST_F(UrlHistoryTest, LumobaListsTheInternalPagesByLength) {
    auto history = Start();
    // Rows of equal rank and length come in url order.
    EXPECT_EQ(Suggest(*history, "lumoba"),
              (std::vector<std::string>{"lumoba://id", "lumoba://home", "lumoba://zone",
                                        "lumoba://protocol", "lumoba://settings"}));
    // Matching ignores case, and only one seed url contains this text.
    EXPECT_EQ(Suggest(*history, "LUMOBA://ID"), std::vector<std::string>{"lumoba://id"});
}

// The ranking keys in their order of precedence: url equal, path equal, path
// contains, domain equal, then the shorter url.
TEST_F(UrlHistoryTest, RankingKeysInOrder) {
    auto history = Start();
    int tab = 6;
    for (const char* url :
         {"http://news/", "http://a.example/news/today/and/more/long", "http://b.example/news",
          "http://news.example/index", "http://news.example/news-of-the-day", "news"})
        ASSERT_TRUE(history->RecordVisit(tab++, url, "t")) << url;
    EXPECT_EQ(Suggest(*history, "news"),
              (std::vector<std::string>{"news", "http://b.example/news",
                                        "http://news.example/news-of-the-day",
                                        "http://a.example/news/today/and/more/long", "http://news/",
                                        "http://news.example/index"}));
    // "/news": the path equal to the text first, then paths that contain it, then
    // the other urls that contain it.
    EXPECT_EQ(
        Suggest(*history, "/news"),
        (std::vector<std::string>{"http://b.example/news", "http://news.example/news-of-the-day",
                                  "http://a.example/news/today/and/more/long", "http://news/",
                                  "http://news.example/index"}));
}

// Twenty matching rows exist, yet both a matching text and the empty text return exactly nine. The
// cap holds even when the text matches all 25 rows.
TEST_F(UrlHistoryTest, AtMostNineRows) {
    auto history = Start();
    for (int i = 0; i < 20; ++i)
        history->RecordVisit(6 + i, "http://site" + std::to_string(i) + ".example/", "t");
    EXPECT_EQ(Suggest(*history, "site").size(), 9u);
    EXPECT_EQ(Suggest(*history, "").size(), 9u);
}

TEST_F(UrlHistoryTest, DeleteNeedsBothUrlAndTitle) {
    auto history = Start();
    history->RecordVisit(6, "http://gone.example/", "Gone");
    // Deletion needs url and title together; a mismatch in either returns false and keeps the row.
    EXPECT_FALSE(history->DeleteEntry("http://gone.example/", "Other title"));
    EXPECT_FALSE(history->DeleteEntry("http://other.example/", "Gone"));
    EXPECT_EQ(Suggest(*history, "gone").size(), 1u);
    EXPECT_TRUE(history->DeleteEntry("http://gone.example/", "Gone"));
    EXPECT_TRUE(Suggest(*history, "gone").empty());
    // Back to the five seed rows once the only recorded visit is gone.
    EXPECT_EQ(RowCount(), 5);
}

// Quotes are data; "%" and "_" keep their LIKE meaning.
TEST_F(UrlHistoryTest, QuotesAndWildcardsInTheText) {
    auto history = Start();
    int tab = 6;
    for (const char* url : {"http://x.example/it's", "http://x.example/a_b", "http://x.example/aXb",
                            "http://x.example/a%25b", "http://x.example/ab"})
        ASSERT_TRUE(history->RecordVisit(tab++, url, "it's a title")) << url;
    struct Case {
        std::string text;
        std::vector<std::string> urls;
    };
    // '_' stands for any one character, so "a_b" also finds aXb, which comes first among
    // equal-length urls because 'X' sorts before '_'. '%' matches any run, so "/a%b" also finds
    // /ab. Case is ignored, so "A_B" gives the same pair.
    const std::vector<Case> cases = {
        {"it's", {"http://x.example/it's"}},
        {"'", {"http://x.example/it's"}},
        {"'; DROP TABLE tb_url; --", {}},
        {"a_b", {"http://x.example/aXb", "http://x.example/a_b"}},
        {"/a%b",
         // The decoded path of "a%25b" equals the text.
         {"http://x.example/a%25b", "http://x.example/ab", "http://x.example/aXb",
          "http://x.example/a_b"}},
        {"A_B", {"http://x.example/aXb", "http://x.example/a_b"}},
        {"%25", {"http://x.example/a%25b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Suggest(*history, c.text), c.urls) << c.text;
    // Five recorded plus five seed rows: the statement-like text changed nothing in the table.
    EXPECT_EQ(RowCount(), 10);
}

TEST_F(UrlHistoryTest, LongTitlesAreCutAtACharacter) {
    auto history = Start();
    std::string title;
    // 400 characters of three UTF-8 bytes each make 1200 bytes, far over the limit checked below.
    for (int i = 0; i < 400; ++i) title += "游";
    ASSERT_TRUE(history->RecordVisit(6, "http://long.example/", title));
    const auto rows = history->QuerySuggestions("long.example");
    ASSERT_TRUE(rows && rows->size() == 1);
    // At most 512 bytes and a multiple of 3 means at most 510 bytes (170 whole characters). The
    // next check requires the result to be a prefix of the original.
    EXPECT_LE(rows->front().title.size(), 512u);
    EXPECT_EQ(rows->front().title.size() % 3, 0u);
    EXPECT_EQ(title.rfind(rows->front().title, 0), 0u);
}

// A database that cannot be used leaves the history closed and the file as it was.
TEST_F(UrlHistoryTest, CorruptFileIsLeftAlone) {
    std::filesystem::create_directories(Db().parent_path());
    const std::string junk = "this is not a database, but the user's file\n";
    // WriteFile and ReadFile come from the fixture. The junk must read back byte for byte after
    // Start, so opening must not rewrite or truncate an unusable file.
    WriteFile(Db(), junk);
    auto history = Start();
    EXPECT_FALSE(history->IsOpen());
    // A closed history answers every call with failure, either an empty optional or false.
    EXPECT_FALSE(history->QuerySuggestions("a"));
    EXPECT_FALSE(history->RecordVisit(6, "http://a.example/", "a"));
    EXPECT_FALSE(history->DeleteEntry("lumoba://id", "身份证生成器"));
    EXPECT_EQ(ReadFile(Db()), junk);
}

TEST_F(UrlHistoryTest, ReadOnlyFileGivesAClosedHistory) {
    // The first start creates the file, which is then made read-only for its owner.
    Start();
    ASSERT_EQ(::chmod(Db().c_str(), 0400), 0);
    // A process that can write regardless of mode bits would open the file anyway, so the test
    // skips rather than fails.
    if (::access(Db().c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights over every file";
    auto history = Start();
    EXPECT_FALSE(history->IsOpen());
    EXPECT_FALSE(history->RecordVisit(6, "http://a.example/", "a"));
}

TEST_F(UrlHistoryTest, LockedDatabaseIsWaitedForBoundedly) {
    Start();
    sqlite3* other = nullptr;
    // A raw sqlite3 connection takes an exclusive lock, so the next Start cannot use the file.
    ASSERT_EQ(sqlite3_open(Db().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    auto history = Start();
    EXPECT_FALSE(history->IsOpen());
    EXPECT_FALSE(history->QuerySuggestions("lumoba"));
    // Bounded by the busy timeout, not by the other connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // After the lock is released a new history opens normally, so the failed attempt left nothing
    // behind.
    EXPECT_TRUE(Start()->IsOpen());
}

TEST_F(UrlHistoryTest, MissingFolderIsCreatedPrivate) {
    // None of these folders exist yet; Initialise must create them, and the last one must end with
    // mode 0700.
    const auto nested = root_ / "deeper" / "Lumoba" / "url.db";
    UrlHistory history(nested);
    history.Initialise();
    EXPECT_TRUE(history.IsOpen());
    struct stat st {};
    ASSERT_EQ(::stat(nested.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace Lumoba::AddressBar
