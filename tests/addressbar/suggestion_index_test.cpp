// The in-memory suggestions against the ranking statement on the same rows,
// including rows the program never writes itself (NULL columns, upper case,
// non-ASCII and broken UTF-8 text).
#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <gtest/gtest.h>

#include <random>

#include "addressbar/url_history.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::AddressBar {
namespace {

using namespace Poco::Data::Keywords;

// Each test gets a fresh root_ from Testing::TempXdgFolder, so the database under it starts absent
// and nothing is shared between tests.
class SuggestionIndexTest : public Testing::TempXdgFolder {
  protected:
    // UrlHistory and the raw Poco session below both open this one path, so rows inserted directly
    // are the ones UrlHistory later reads.
    std::filesystem::path Db() const { return root_ / "data" / "Lumoba" / "url.db"; }

    // For every text both queries must succeed and their results must compare equal with ==, so
    // any difference in the returned rows fails with that text in the message.
    void ExpectSameAnswers(const UrlHistory& history, const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            const auto fast = history.QuerySuggestions(text);
            const auto plain = history.QueryPlain(text);
            // An ASSERT inside this void helper returns from the helper only, so the texts after a
            // failing one are not checked.
            ASSERT_TRUE(fast && plain) << text;
            EXPECT_EQ(*fast, *plain) << "text: " << text;
        }
    }
};

TEST_F(SuggestionIndexTest, UnusualRowsRankAsInTheDatabase) {
    // A temporary UrlHistory is initialised and destroyed first so that tb_url exists before the
    // raw INSERTs, which give its five columns by position.
    UrlHistory(Db()).Initialise();
    {
        // The session lives only in this block, so it is closed before UrlHistory reopens the
        // database.
        Poco::Data::Session session(Poco::Data::SQLite::Connector::KEY, Db().string());
        // Mixed case in host and path checks that case is treated the same way by both queries.
        session << "INSERT INTO tb_url VALUES('http://Upper.Example/Path', 'Upper.Example', "
                   "'/Path', 'u', '')",
            now;
        // All columns but the address are NULL, a row UrlHistory itself never writes.
        session << "INSERT INTO tb_url VALUES('http://null.example/', NULL, NULL, NULL, NULL)", now;
        session << "INSERT INTO tb_url VALUES('/', '/', '/', 'slash', '')", now;
        session << "INSERT INTO tb_url VALUES('http://例子.example/游戏', '例子.example', "
                   "'/游戏', '游戏', '')",
            now;
        // A blob cast to TEXT stores its bytes unchanged, so this row's address and path hold
        // exactly those bytes.
        session << "INSERT INTO tb_url VALUES(CAST(X'687474703A2F2FFF80C0' AS TEXT), 'x', "
                   "CAST(X'2FFF80' AS TEXT), 'broken', '')",
            now;
        session << "INSERT INTO tb_url VALUES('http://empty.example', 'empty.example', '', "
                   "'e', '')",
            now;
    }
    // Reopened after the direct writes so that the in-memory side is built from every unusual row.
    UrlHistory history(Db());
    history.Initialise();
    // Besides plain prefixes, the texts include LIKE wildcards (% and _), a quote, a backslash and
    // glob characters, which both queries must treat alike.
    const std::vector<std::string> texts = {"",
                                            "/",
                                            "h",
                                            "http",
                                            "PATH",
                                            "path",
                                            "/Path",
                                            "Upper.Example",
                                            "upper.example",
                                            "null",
                                            "null.example",
                                            "游",
                                            "/游戏",
                                            "例子.example",
                                            "\xFF",
                                            "\x80",
                                            "%",
                                            "_",
                                            "%%",
                                            "_%_",
                                            "e%e",
                                            "ÄÖ",
                                            "http://null.example/",
                                            "lumoba",
                                            "lumoba://id",
                                            "ID",
                                            "'",
                                            "\\",
                                            "[a-z]",
                                            "*"};
    ExpectSameAnswers(history, texts);
    // Rows added and removed in between (before and after the unusual ones).
    ASSERT_TRUE(history.RecordVisit(6, "http://a/", "short"));
    ASSERT_TRUE(history.RecordVisit(7, "http://a-much-longer-address.example/path/游戏", "long"));
    // Removes the row whose other columns were inserted as NULL.
    ASSERT_TRUE(history.DeleteEntry("http://null.example/", ""));
    ExpectSameAnswers(history, texts);
}

// Many generated rows with shared hosts and paths, many ties and prefixes typed
// one character at a time.
TEST_F(SuggestionIndexTest, GeneratedHistoryRanksAsInTheDatabase) {
    UrlHistory history(Db());
    history.Initialise();
    // A fixed seed makes the 400 generated rows the same on every run.
    std::mt19937 random(7);
    const std::vector<std::string> hosts = {
        "games.example", "www.games.example", "news.example", "a.b",
        "play",          "localhost:8080",    "127.0.0.1"};
    const std::vector<std::string> paths = {"/",    "/play",       "/play/",      "/news",
                                            "/a_b", "/index.html", "/Games/List", "/s"};
    for (int i = 0; i < 400; ++i) {
        std::string url = (random() % 3 ? "http://" : "https://") + hosts[random() % hosts.size()] +
                          paths[random() % paths.size()];
        if (random() % 2) url += "?id=" + std::to_string(random() % 50);
        if (random() % 5 == 0) url += "#frag";
        // i % 4 gives only four distinct titles, and hosts and paths repeat, so many rows tie.
        history.RecordVisit(6 + i, url, "title " + std::to_string(i % 4));
    }
    std::vector<std::string> texts = {"",
                                      "/",
                                      "play",
                                      "/play",
                                      "games.example",
                                      "localhost:8080",
                                      "a.b",
                                      "news",
                                      "?",
                                      "=1",
                                      "#frag",
                                      "GAMES",
                                      "%play%",
                                      "_",
                                      "P_aY",
                                      "s_",
                                      "/_",
                                      "__",
                                      "_/_"};
    for (const std::string& typed :
         {std::string("https://www.games.example/play/?id=4"), std::string("127.0.0.1/s")})
        for (std::size_t n = 1; n <= typed.size(); ++n) texts.push_back(typed.substr(0, n));
    ExpectSameAnswers(history, texts);
    // Deleting keeps the two in step.
    const auto before = history.QuerySuggestions("play");
    ASSERT_TRUE(before && !before->empty());
    ASSERT_TRUE(history.DeleteEntry(before->front().url, before->front().title));
    ExpectSameAnswers(history, texts);
}

}  // namespace
}  // namespace Lumoba::AddressBar
