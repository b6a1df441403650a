/*
 * Keeps the address history in the tb_url table of a SQLite database reached through a Poco
 * session, with a SuggestionIndex copy in memory that answers QuerySuggestions. Initialise creates
 * the table and inserts the internal pages' rows, then Load copies every row into the index.
 * RecordVisit and DeleteEntry change the database first and touch the index only when that
 * succeeded, so the two stay in step. A failure to create or read the table resets session_, after
 * which every method refuses with false or nullopt. QueryPlain runs the same ranking as SQL on the
 * database.
 */
#include "addressbar/url_history.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <array>
#include <cstdio>

#include "stores/desktop_table.h"
#include "stores/sqlite_file.h"

namespace Lumoba::AddressBar {

using namespace Poco::Data::Keywords;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS tb_url(url VARCHAR NOT NULL PRIMARY KEY, domain VARCHAR,"
    "\t\t\t\t\t\t\tpath VARCHAR, title VARCHAR, fragment VARCHAR)";
constexpr const char* kSeedInsert = "INSERT INTO tb_url VALUES(?, ?, ?, ?, ?)";
constexpr const char* kCountUrl = "SELECT COUNT(*) FROM tb_url WHERE url=?";
constexpr const char* kVisitInsert =
    "INSERT INTO tb_url(url, domain, path, title, fragment) VALUES(?, ?, ?, ?, ?)";
// A row without a title is listed with an empty one and is deleted with it.
constexpr const char* kDelete = "DELETE FROM tb_url WHERE url=? AND coalesce(title,'')=?";
// The ranking statement. The text is bound five times, so a quote in it is
// data; "%" and "_" in it still act as LIKE wildcards. Rows equal on every
// ranking key come in url order, so the answer is the same on every run.
constexpr const char* kRanking =
    "SELECT url, coalesce(domain,''), coalesce(path,''), coalesce(title,''),"
    " coalesce(fragment,'') FROM tb_url WHERE url LIKE '%'||?||'%'"
    " ORDER BY CASE WHEN url=? THEN 10 ELSE 0 END DESC,"
    " CASE WHEN path=? THEN 9 ELSE 0 END DESC,"
    " CASE WHEN path LIKE '%'||?||'%' THEN 8 ELSE 0 END DESC,"
    " CASE WHEN domain=? THEN 7 ELSE 0 END DESC, length(url), url LIMIT 9";
// The NULL flags travel with each row because SQL compares NULL with nothing. For the empty text,
// a row with path '' gets rank 9 from path=?, while a row whose path is NULL gets 0, and the index
// must rank them the same way.
constexpr const char* kLoadAll =
    "SELECT CAST(url AS TEXT), coalesce(domain,''), domain IS NULL, coalesce(path,''),"
    " path IS NULL, coalesce(title,''), coalesce(fragment,'') FROM tb_url";

// Statements run on the UI thread: a lock held by another connection is waited
// for this long at most.
constexpr std::size_t kBusyTimeoutSeconds = 1;
// Longer texts are not queried (the address field holds 255 characters).
constexpr std::size_t kMaxQueryBytes = 1024;
// Longer addresses are not recorded; longer titles are cut at a character.
constexpr std::size_t kMaxUrlBytes = 8192;
constexpr std::size_t kMaxTitleBytes = 512;

const std::array<Url, 5> kSeedRows = {{
    {"lumoba://home", "", "", "L-网游一族", ""},
    {"lumoba://zone", "", "", "我的空间", ""},
    {"lumoba://settings", "", "", "设置中心", ""},
    {"lumoba://id", "", "", "身份证生成器", ""},
    {"lumoba://protocol", "", "", "Lumoba服务协议", ""},
}};

// The %.*s precision prints string_views, which need not end in a zero byte.
void Log(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "address history: %.*s: %.*s\n", static_cast<int>(what.size()),
                 what.data(), static_cast<int>(detail.size()), detail.data());
}

// Returns at most maxBytes bytes without splitting a UTF-8 character: from the cut point it steps
// back over continuation bytes and drops the character they belong to. For 600 bytes of three-byte
// Chinese characters and maxBytes 512, bytes 511 and 512 continue the character that starts at
// 510, so end becomes 510 and 170 whole characters remain.
std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

}  // namespace

UrlHistory::UrlHistory(const std::filesystem::path& databasePath) {
    session_ = Utils::OpenPrivateDatabase(databasePath, kBusyTimeoutSeconds, "address history");
}

UrlHistory::~UrlHistory() = default;

void UrlHistory::Initialise() {
    if (!session_) return;
    try {
        *session_ << kCreateTable, now;
    } catch (const Poco::Exception& e) {
        Log("cannot create the table", e.displayText());
        // With session_ null the history counts as closed: IsOpen is false and the other methods
        // return early.
        session_.reset();
        return;
    }
    for (const Url& seed : kSeedRows) {
        try {
            Url row = seed;
            *session_ << kSeedInsert, use(row.url), use(row.domain), use(row.path), use(row.title),
                use(row.fragment), now;
        } catch (const Poco::Exception&) {
            // The row exists from an earlier start.
        }
    }
    // Load may close the history too, so the icon table is only made when the session survived it.
    Load();
    if (!session_) return;
    iconTable_ = std::make_unique<PageIconTable>(*session_);
    // Without it the rows find icons for this run only.
    if (!iconTable_->Create()) iconTable_.reset();
}

void UrlHistory::Load() {
    std::vector<std::string> urls, domains, paths, titles, fragments;
    std::vector<int> domainNull, pathNull;
    try {
        *session_ << kLoadAll, into(urls), into(domains), into(domainNull), into(paths),
            into(pathNull), into(titles), into(fragments), now;
    } catch (const Poco::Exception& e) {
        Log("cannot read the table", e.displayText());
        session_.reset();
        return;
    }
    // The result vectors are parallel, one entry per row in the same order.
    std::vector<SuggestionIndex::Row> rows(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        rows[i].url = {std::move(urls[i]), std::move(domains[i]), std::move(paths[i]),
                       std::move(titles[i]), std::move(fragments[i])};
        rows[i].domainIsNull = domainNull[i] != 0;
        rows[i].pathIsNull = pathNull[i] != 0;
    }
    index_.Assign(std::move(rows));
}

bool UrlHistory::RecordVisit(int tabId, std::string_view url, std::string_view title) {
    // Internal tabs, a closed history, an empty address or one over kMaxUrlBytes record nothing.
    if (tabId <= kLastInternalTabId || !session_ || url.empty() || url.size() > kMaxUrlBytes)
        return false;
    Url row;
    row.url = std::string(url);
    row.title = CutUtf8(title, kMaxTitleBytes);
    try {
        int count = 0;
        *session_ << kCountUrl, use(row.url), into(count), now;
        // An address already stored keeps its row and its first title; the count is read before
        // the address is parsed, so a repeat visit never reaches Poco::URI.
        if (count != 0) return false;
        // A parse error from Poco::URI is a Poco::Exception, caught below, so an unparsable
        // address is logged and not stored.
        const Poco::URI uri(row.url);
        row.domain = uri.getHost();
        row.path = uri.getPath();
        row.fragment = uri.getFragment();
    } catch (const Poco::Exception& e) {
        Log("visit not recorded", e.displayText());
        return false;
    }
    return Insert(row);
}

bool UrlHistory::Insert(const Url& row) {
    try {
        Url r = row;
        *session_ << kVisitInsert, use(r.url), use(r.domain), use(r.path), use(r.title),
            use(r.fragment), now;
    } catch (const Poco::Exception& e) {
        Log("visit not recorded", e.displayText());
        return false;
    }
    // The index gets the row only after the insert succeeded; its columns were bound as strings,
    // so neither domain nor path is NULL even when empty.
    index_.Insert({row, false, false});
    return true;
}

std::optional<std::vector<Url>> UrlHistory::QuerySuggestions(std::string_view text) const {
    if (!session_ || text.size() > kMaxQueryBytes) return std::nullopt;
    // No database access here: the answer comes from the in-memory index.
    return index_.Query(text, kMaxSuggestions);
}

std::optional<std::vector<Url>> UrlHistory::QueryPlain(std::string_view text) const {
    if (!session_ || text.size() > kMaxQueryBytes) return std::nullopt;
    std::string t(text);
    std::vector<std::string> urls, domains, paths, titles, fragments;
    try {
        *session_ << kRanking, use(t), use(t), use(t), use(t), use(t), into(urls), into(domains),
            into(paths), into(titles), into(fragments), now;
    } catch (const Poco::Exception& e) {
        Log("suggestion query failed", e.displayText());
        return std::nullopt;
    }
    std::vector<Url> out(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i)
        out[i] = {std::move(urls[i]), std::move(domains[i]), std::move(paths[i]),
                  std::move(titles[i]), std::move(fragments[i])};
    return out;
}

bool UrlHistory::DeleteEntry(std::string_view url, std::string_view title) {
    if (!session_) return false;
    std::string u(url), t(title);
    try {
        Poco::Data::Statement del(*session_);
        del << kDelete, use(u), use(t);
        // execute returns the number of rows deleted; zero means no row had both this url and this
        // title, and the index and icon table are left as they are.
        if (del.execute() == 0) return false;
    } catch (const Poco::Exception& e) {
        Log("cannot delete a row", e.displayText());
        return false;
    }
    index_.Erase(url, title);
    // An address the user deleted leaves no trace of its own.
    if (iconTable_) iconTable_->Forget(url);
    return true;
}

std::filesystem::path UrlHistoryPath() { return Utils::DesktopDatabasePath(); }

}  // namespace Lumoba::AddressBar
