#pragma once
// The address history kept in memory, in step with tb_url, so that the
// suggestions for a keystroke need no scan of the database.
//
// Query gives exactly the rows and order of the history's ranking statement:
//   rows whose url is LIKE '%text%', ordered by url = text, path = text,
//   path LIKE '%text%', domain = text (each true first), then length(url), then
//   url; at most `limit` rows.
// LIKE is SQLite's own (sqlite3_strlike: "%" and "_" are wildcards, ASCII letters
// match either case); plain ASCII texts against ASCII rows take a byte search on
// lower-cased copies, which is the same test. Rows are kept sorted by
// (length(url), url), so the scan can stop as soon as no later row can outrank
// the rows found: texts that occur in paths are answered after a few rows.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "addressbar/url.h"

namespace Lumoba::AddressBar {

class SuggestionIndex {
  public:
    // A row as read from the table; a NULL domain or path never equals any text
    // and never matches a pattern.
    struct Row {
        Url url;
        bool domainIsNull = false;
        bool pathIsNull = false;
    };

    void Assign(std::vector<Row> rows);
    // Adds a row; false when a row with that url exists.
    bool Insert(Row row);
    // Removes the row with that url and title; false when there is none.
    bool Erase(std::string_view url, std::string_view title);
    bool Contains(std::string_view url) const;
    std::size_t Size() const { return entries_.size(); }

    std::vector<Url> Query(std::string_view text, std::size_t limit) const;

    // SQLite's length() of a text: characters, counting every byte that does not
    // continue a UTF-8 sequence, up to the first NUL.
    static std::size_t SqliteLength(std::string_view text);

  private:
    struct Entry {
        Row row;
        std::size_t length = 0;  // SqliteLength(url)
        std::string lowerUrl;    // ASCII letters lower-cased
        std::string lowerPath;
        bool ascii = false;  // url and path are plain ASCII
    };
    static Entry MakeEntry(Row row);
    static bool Before(const Entry& a, const Entry& b);
    void Count(const Entry& e, int delta);

    std::vector<Entry> entries_;  // sorted by (length, url)
    std::unordered_map<std::string, int> urls_;
    std::unordered_map<std::string, int> paths_;
    std::unordered_map<std::string, int> domains_;
};

}  // namespace Lumoba::AddressBar
