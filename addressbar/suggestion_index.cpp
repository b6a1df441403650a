#include "addressbar/suggestion_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace Lumoba::AddressBar {

namespace {

// Ranking bits in the order of the ranking statement's keys.
constexpr int kUrlEquals = 8;
constexpr int kPathEquals = 4;
constexpr int kPathLike = 2;
constexpr int kDomainEquals = 1;

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\0'; });
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// How a text is matched as LIKE '%text%'.
struct Needle {
    std::string pattern;  // "%text%" for sqlite3_strlike
    std::string lower;    // the text lower-cased, for the byte search
    bool plain = false;   // ASCII without wildcards: the byte search applies
};

Needle MakeNeedle(std::string_view text) {
    Needle n;
    n.pattern = "%" + std::string(text) + "%";
    n.lower = AsciiLower(text);
    n.plain = IsAscii(text) && text.find_first_of("%_") == std::string_view::npos;
    return n;
}

bool Like(const Needle& n, bool asciiRow, const std::string& value, const std::string& lower) {
    if (n.plain && asciiRow) {
        if (n.lower.empty()) return true;
        return ::memmem(lower.data(), lower.size(), n.lower.data(), n.lower.size()) != nullptr;
    }
    return sqlite3_strlike(n.pattern.c_str(), value.c_str(), 0) == 0;
}

}  // namespace

std::size_t SuggestionIndex::SqliteLength(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        if (c == '\0') break;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

SuggestionIndex::Entry SuggestionIndex::MakeEntry(Row row) {
    Entry e;
    e.length = SqliteLength(row.url.url);
    e.lowerUrl = AsciiLower(row.url.url);
    e.lowerPath = AsciiLower(row.url.path);
    e.ascii = IsAscii(row.url.url) && IsAscii(row.url.path);
    e.row = std::move(row);
    return e;
}

bool SuggestionIndex::Before(const Entry& a, const Entry& b) {
    if (a.length != b.length) return a.length < b.length;
    return a.row.url.url < b.row.url.url;
}

void SuggestionIndex::Count(const Entry& e, int delta) {
    auto bump = [delta](std::unordered_map<std::string, int>& map, const std::string& key) {
        if ((map[key] += delta) <= 0) map.erase(key);
    };
    bump(urls_, e.row.url.url);
    if (!e.row.pathIsNull) bump(paths_, e.row.url.path);
    if (!e.row.domainIsNull) bump(domains_, e.row.url.domain);
}

void SuggestionIndex::Assign(std::vector<Row> rows) {
    entries_.clear();
    urls_.clear();
    paths_.clear();
    domains_.clear();
    entries_.reserve(rows.size());
    for (Row& r : rows) entries_.push_back(MakeEntry(std::move(r)));
    std::sort(entries_.begin(), entries_.end(), Before);
    for (const Entry& e : entries_) Count(e, 1);
}

bool SuggestionIndex::Contains(std::string_view url) const {
    return urls_.find(std::string(url)) != urls_.end();
}

bool SuggestionIndex::Insert(Row row) {
    if (Contains(row.url.url)) return false;
    Entry e = MakeEntry(std::move(row));
    Count(e, 1);
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), e, Before), std::move(e));
    return true;
}

bool SuggestionIndex::Erase(std::string_view url, std::string_view title) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.row.url.url == url && e.row.url.title == title;
    });
    if (it == entries_.end()) return false;
    Count(*it, -1);
    entries_.erase(it);
    return true;
}

std::vector<Url> SuggestionIndex::Query(std::string_view text, std::size_t limit) const {
    if (limit == 0) return {};
    const Needle needle = MakeNeedle(text);
    const std::string key(text);
    auto countOf = [&key](const std::unordered_map<std::string, int>& map) {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    };
    // Rows still to be scanned that equal the text in url, path or domain: only
    // they can rank above a row whose path contains the text.
    int urlEqualsLeft = countOf(urls_);
    int pathEqualsLeft = countOf(paths_);
    int domainEqualsLeft = countOf(domains_);

    struct Hit {
        int rank;
        std::size_t index;
    };
    std::vector<Hit> top;  // at most `limit`, unordered
    auto worst = [&top] {
        return std::min_element(top.begin(), top.end(), [](const Hit& a, const Hit& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.index > b.index;
        });
    };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (top.size() == limit) {
            const int best = (urlEqualsLeft > 0 ? kUrlEquals : 0) |
                             (pathEqualsLeft > 0 ? kPathEquals : 0) | kPathLike |
                             (domainEqualsLeft > 0 ? kDomainEquals : 0);
            // Later rows come later in the order too, so they lose ties.
            if (worst()->rank >= best) break;
        }
        const Entry& e = entries_[i];
        const Url& u = e.row.url;
        const bool urlEquals = u.url == key;
        const bool pathEquals = !e.row.pathIsNull && u.path == key;
        const bool domainEquals = !e.row.domainIsNull && u.domain == key;
        urlEqualsLeft -= urlEquals;
        pathEqualsLeft -= pathEquals;
        domainEqualsLeft -= domainEquals;
        if (!Like(needle, e.ascii, u.url, e.lowerUrl)) continue;
        const bool pathLike = !e.row.pathIsNull && Like(needle, e.ascii, u.path, e.lowerPath);
        const int rank = (urlEquals ? kUrlEquals : 0) | (pathEquals ? kPathEquals : 0) |
                         (pathLike ? kPathLike : 0) | (domainEquals ? kDomainEquals : 0);
        if (top.size() < limit) {
            top.push_back({rank, i});
        } else if (auto w = worst(); w->rank < rank) {
            *w = {rank, i};
        }
    }
    std::sort(top.begin(), top.end(), [](const Hit& a, const Hit& b) {
        return a.rank != b.rank ? a.rank > b.rank : a.index < b.index;
    });
    std::vector<Url> out;
    out.reserve(top.size());
    for (const Hit& h : top) out.push_back(entries_[h.index].row.url);
    return out;
}

}  // namespace Lumoba::AddressBar
