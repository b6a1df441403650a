#pragma once
// The address history kept in memory, in step with tb_url, so that the
// suggestions for a keystroke need no scan of the database.
//
// Query gives exactly the rows and order of the history's ranking statement:
//   rows whose url is LIKE '%text%', ordered by url = text, path = text,
//   path LIKE '%text%', domain = text (each true first), then length(url), then
//   url; at most `limit` rows.
// LIKE is SQLite's own (sqlite3_strlike: "%" and "_" are wildcards, ASCII letters
// match either case, other characters only themselves). For well-formed UTF-8
// that is a byte search on copies with ASCII letters lower-cased, so all urls and
// all paths are kept lower-cased in two contiguous texts and searched with
// memmem; an ASCII text whose only wildcard is "_" is compared window by window
// on ASCII rows; rows SQLite would read differently (broken UTF-8, NUL bytes) and
// other texts with wildcards are confirmed with sqlite3_strlike itself.
//
// Rows are kept sorted by (length(url), url), the order that breaks ties. Only
// rows whose path contains the text, and the row whose url is the text, can rank
// above the rest, so the paths are searched first and the urls only when fewer
// than `limit` rows were found; each search stops as soon as no later row can
// outrank the rows found.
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

    // SQLite's length() of a text: characters as SQLite steps over UTF-8, up to
    // the first NUL.
    static std::size_t SqliteLength(std::string_view text);

  private:
    struct Entry {
        Row row;
        std::size_t length = 0;  // SqliteLength(url)
        bool exact = false;      // url and path are well-formed UTF-8 without NUL
        bool ascii = false;      // url and path are ASCII without NUL
    };
    // All urls (or paths) lower-cased, each followed by a NUL, in entry order.
    struct Column {
        std::string text;
        std::vector<std::uint32_t> starts;  // entry i is text[starts[i], starts[i + 1] - 1)
    };
    struct Needle;
    struct Search;

    static Entry MakeEntry(Row row);
    static bool Before(const Entry& a, const Entry& b);
    void Count(const Entry& e, int delta);
    void Rebuild();
    void Splice(std::size_t index, bool added);
    std::size_t Find(std::string_view url) const;
    std::size_t NextCandidate(const Column& column, const Needle& needle, std::size_t from,
                              std::size_t& odd) const;

    std::vector<Entry> entries_;  // sorted by (length, url)
    std::unordered_map<std::string, int> paths_;
    std::unordered_map<std::string, int> domains_;
    // Derived from entries_ and changed with it.
    Column urls_{{}, {0}};
    Column pathsText_{{}, {0}};
    std::vector<std::size_t> odd_;  // entries that are not `exact`
};

}  // namespace Lumoba::AddressBar
