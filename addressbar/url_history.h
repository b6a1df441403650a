#pragma once
// The address history in url.db (table tb_url, one row per address with the
// title of its first visit), opened by the address bar once per start of the
// main process.
//
// Text is stored as UTF-8, the program's own narrow text: the pages' titles come
// in every script, which a Chinese code page cannot all hold, and a pattern match
// on double-byte text would let a typed ASCII letter match half of a Chinese
// character. The addresses a tab reports are ASCII (WebKit serialises them with
// percent escapes and punycode hosts), so the ranking's length(url) is the same
// in either encoding.
//
// Suggestions come from an in-memory copy of the table (SuggestionIndex) kept in
// step with every write made here; QueryPlain runs the ranking statement itself
// and is the reference the copy is checked against. A database that cannot be
// opened (unreadable, read-only, locked, not a database) leaves the history
// closed: no suggestions, nothing recorded, one logged line, the file untouched.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addressbar/page_icon_table.h"
#include "addressbar/suggestion_index.h"
#include "addressbar/url.h"

namespace Poco::Data {
class Session;
}

namespace Lumoba::AddressBar {

// The tab ids of the internal pages, which never record.
inline constexpr int kLastInternalTabId = 5;
// Rows a suggestion list shows.
inline constexpr std::size_t kMaxSuggestions = 9;

class UrlHistory {
  public:
    // Opens the database and loads the table. Call Initialise to create and seed
    // the table.
    explicit UrlHistory(const std::filesystem::path& databasePath);
    ~UrlHistory();
    UrlHistory(const UrlHistory&) = delete;
    UrlHistory& operator=(const UrlHistory&) = delete;

    bool IsOpen() const { return session_ != nullptr; }

    // Creates tb_url when missing and inserts the internal pages' rows; rows that
    // exist already are kept as they are.
    void Initialise();

    // A tab finished loading `url`; tabs with ids above kLastInternalTabId add a
    // row unless the address has one already (its first title stays). False when
    // nothing was recorded.
    bool RecordVisit(int tabId, std::string_view url, std::string_view title);

    // At most kMaxSuggestions rows for the typed text, in ranking order; nullopt
    // when the history is closed or the text cannot be a query.
    std::optional<std::vector<Url>> QuerySuggestions(std::string_view text) const;
    // The same answer from the ranking statement run on the database.
    std::optional<std::vector<Url>> QueryPlain(std::string_view text) const;

    // Deletes the row with this url and title (both must match), and the icon
    // remembered for that address.
    bool DeleteEntry(std::string_view url, std::string_view title);

    // The pages' icons kept beside the history; nullptr while it is closed.
    PageIconTable* IconTable() const { return iconTable_.get(); }

  private:
    bool Insert(const Url& row);
    void Load();

    std::unique_ptr<Poco::Data::Session> session_;
    std::unique_ptr<PageIconTable> iconTable_;  // uses session_
    SuggestionIndex index_;
};

// <data folder>/url.db
std::filesystem::path UrlHistoryPath();

}  // namespace Lumoba::AddressBar
