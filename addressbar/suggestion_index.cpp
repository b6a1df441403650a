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
// Stands for a NULL path in the lower-cased paths: 0xFF is never part of UTF-8,
// so no well-formed text finds it.
constexpr char kNullPath = '\xFF';

// Well-formed UTF-8 (shortest forms, no surrogates, no U+FFFE/U+FFFF, which
// SQLite reads as U+FFFD) without NUL bytes.
bool IsExactUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0) return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra;
        std::uint32_t c;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size()) return false;
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        const std::uint32_t min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (c & 0xFFFFFFFE) == 0xFFFE)
            return false;
        i += extra + 1;
    }
    return true;
}

void AppendLower(std::string& out, std::string_view s) {
    for (char c : s) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
}

}  // namespace

// How a text is matched as LIKE '%text%'.
struct SuggestionIndex::Needle {
    std::string pattern;   // "%text%" for sqlite3_strlike
    std::string fragment;  // lower-cased text every match contains ("" : none known)
    bool plain = false;    // exact UTF-8 without wildcards: finding the fragment is the match
    // ASCII with "_" but no "%": on ASCII text each "_" is one byte, so a window
    // compare is the match.
    bool underscores = false;
    std::string lowerText;
    std::string key;  // the text, for the equality keys

    explicit Needle(std::string_view text) : pattern("%" + std::string(text) + "%"), key(text) {
        const bool exact = IsExactUtf8(text);
        plain = exact && text.find_first_of("%_") == std::string_view::npos;
        underscores = exact && !plain && text.find('%') == std::string_view::npos &&
                      std::all_of(text.begin(), text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        AppendLower(lowerText, text);
        if (!exact) return;
        // The longest run between wildcards must appear in every match.
        std::string_view best;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find_first_of("%_", start), text.size());
            if (end - start > best.size()) best = text.substr(start, end - start);
            start = end + 1;
        }
        AppendLower(fragment, best);
    }

    bool Like(bool exactRow, bool asciiRow, std::string_view lower,
              const std::string& value) const {
        if (plain && exactRow)
            return fragment.empty() ||
                   ::memmem(lower.data(), lower.size(), fragment.data(), fragment.size());
        if (underscores && asciiRow) return MatchesWindow(lower);
        return sqlite3_strlike(pattern.c_str(), value.c_str(), 0) == 0;
    }

    // Some window of `lower` equals lowerText, "_" matching any byte.
    bool MatchesWindow(std::string_view lower) const {
        const std::size_t n = lowerText.size();
        for (std::size_t at = 0; at + n <= lower.size(); ++at) {
            std::size_t i = 0;
            while (i < n && (lowerText[i] == '_' || lowerText[i] == lower[at + i])) ++i;
            if (i == n) return true;
        }
        return false;
    }
};

std::size_t SuggestionIndex::SqliteLength(std::string_view text) {
    // As SQLite's length(): a lead byte of 0xC0 or more takes its continuation
    // bytes with it; every other byte is a character.
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] != '\0') {
        ++n;
        if (static_cast<unsigned char>(text[i++]) >= 0xC0)
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return n;
}

SuggestionIndex::Entry SuggestionIndex::MakeEntry(Row row) {
    Entry e;
    e.length = SqliteLength(row.url.url);
    e.exact = IsExactUtf8(row.url.url) && IsExactUtf8(row.url.path);
    const auto ascii = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char c) {
            return c != '\0' && static_cast<unsigned char>(c) < 0x80;
        });
    };
    e.ascii = ascii(row.url.url) && ascii(row.url.path);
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
    if (!e.row.pathIsNull) bump(paths_, e.row.url.path);
    if (!e.row.domainIsNull) bump(domains_, e.row.url.domain);
}

void SuggestionIndex::Assign(std::vector<Row> rows) {
    entries_.clear();
    paths_.clear();
    domains_.clear();
    entries_.reserve(rows.size());
    for (Row& r : rows) entries_.push_back(MakeEntry(std::move(r)));
    std::sort(entries_.begin(), entries_.end(), Before);
    for (const Entry& e : entries_) Count(e, 1);
    Rebuild();
}

std::size_t SuggestionIndex::Find(std::string_view url) const {
    Entry probe;
    probe.length = SqliteLength(url);
    probe.row.url.url = std::string(url);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), probe, Before);
    if (it != entries_.end() && it->row.url.url == url)
        return static_cast<std::size_t>(it - entries_.begin());
    return entries_.size();
}

bool SuggestionIndex::Contains(std::string_view url) const { return Find(url) < entries_.size(); }

bool SuggestionIndex::Insert(Row row) {
    if (Contains(row.url.url)) return false;
    Entry e = MakeEntry(std::move(row));
    Count(e, 1);
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), e, Before);
    const auto index = static_cast<std::size_t>(at - entries_.begin());
    entries_.insert(at, std::move(e));
    Splice(index, true);
    return true;
}

bool SuggestionIndex::Erase(std::string_view url, std::string_view title) {
    const std::size_t i = Find(url);
    if (i == entries_.size() || entries_[i].row.url.title != title) return false;
    Count(entries_[i], -1);
    Splice(i, false);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

// Adds (after entries_ got it) or removes (before entries_ loses it) entry
// `index` in the searched texts, moving the rest instead of rebuilding.
void SuggestionIndex::Splice(std::size_t index, bool added) {
    const Entry& e = entries_[index];
    auto splice = [&](Column& column, const std::string& value, bool isNull) {
        const std::uint32_t at = column.starts[index];
        std::int64_t delta;
        if (added) {
            std::string lower;
            if (isNull)
                lower.push_back(kNullPath);
            else
                AppendLower(lower, value);
            lower.push_back('\0');
            column.text.insert(at, lower);
            column.starts.insert(column.starts.begin() + static_cast<std::ptrdiff_t>(index), at);
            delta = static_cast<std::int64_t>(lower.size());
        } else {
            const std::uint32_t size = column.starts[index + 1] - at;
            column.text.erase(at, size);
            column.starts.erase(column.starts.begin() + static_cast<std::ptrdiff_t>(index));
            delta = -static_cast<std::int64_t>(size);
        }
        for (std::size_t j = index + (added ? 1 : 0); j < column.starts.size(); ++j)
            column.starts[j] = static_cast<std::uint32_t>(column.starts[j] + delta);
    };
    splice(urls_, e.row.url.url, false);
    splice(pathsText_, e.row.url.path, e.row.pathIsNull);
    auto it = std::lower_bound(odd_.begin(), odd_.end(), index);
    if (!added && it != odd_.end() && *it == index) it = odd_.erase(it);
    for (auto j = it; j != odd_.end(); ++j) added ? ++*j : --*j;
    if (added && !e.exact) odd_.insert(it, index);
}

void SuggestionIndex::Rebuild() {
    urls_ = {};
    pathsText_ = {};
    odd_.clear();
    urls_.starts.reserve(entries_.size() + 1);
    pathsText_.starts.reserve(entries_.size() + 1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        urls_.starts.push_back(static_cast<std::uint32_t>(urls_.text.size()));
        AppendLower(urls_.text, e.row.url.url);
        urls_.text.push_back('\0');
        pathsText_.starts.push_back(static_cast<std::uint32_t>(pathsText_.text.size()));
        if (e.row.pathIsNull)
            pathsText_.text.push_back(kNullPath);
        else
            AppendLower(pathsText_.text, e.row.url.path);
        pathsText_.text.push_back('\0');
        if (!e.exact) odd_.push_back(i);
    }
    urls_.starts.push_back(static_cast<std::uint32_t>(urls_.text.size()));
    pathsText_.starts.push_back(static_cast<std::uint32_t>(pathsText_.text.size()));
}

// The first entry at or after `from` that may match: one whose lower-cased text
// in `column` holds the needle's fragment, or one SQLite reads differently (those
// are always confirmed). `odd` walks odd_ along. entries_.size() when none.
std::size_t SuggestionIndex::NextCandidate(const Column& column, const Needle& needle,
                                           std::size_t from, std::size_t& odd) const {
    const std::size_t n = entries_.size();
    if (from >= n) return n;
    while (odd < odd_.size() && odd_[odd] < from) ++odd;
    const std::size_t nextOdd = odd < odd_.size() ? odd_[odd] : n;
    if (needle.fragment.empty()) return from;
    const char* base = column.text.data();
    const std::size_t begin = column.starts[from];
    const std::size_t end = column.starts[std::min(nextOdd, n)];
    if (end <= begin) return nextOdd;
    const void* hit =
        ::memmem(base + begin, end - begin, needle.fragment.data(), needle.fragment.size());
    if (!hit) return nextOdd;
    const auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - base);
    // The entry whose text holds the hit (texts end in NUL, which no fragment holds).
    auto it = std::upper_bound(column.starts.begin(), column.starts.end(), offset);
    return static_cast<std::size_t>(it - column.starts.begin()) - 1;
}

std::vector<Url> SuggestionIndex::Query(std::string_view text, std::size_t limit) const {
    if (limit == 0 || entries_.empty()) return {};
    const Needle needle(text);
    const std::size_t n = entries_.size();
    auto countOf = [&needle](const std::unordered_map<std::string, int>& map) {
        auto it = map.find(needle.key);
        return it == map.end() ? 0 : it->second;
    };
    struct Hit {
        int rank;
        std::size_t index;
    };
    std::vector<Hit> top;  // at most `limit`, unordered
    auto worst = [&top]() -> Hit& {
        Hit* w = &top.front();
        for (Hit& h : top)
            if (h.rank < w->rank || (h.rank == w->rank && h.index > w->index)) w = &h;
        return *w;
    };
    auto offer = [&](int rank, std::size_t index) {
        if (top.size() < limit) {
            top.push_back({rank, index});
        } else if (Hit& w = worst(); w.rank < rank) {
            w = {rank, index};
        }
    };
    auto urlLike = [&](std::size_t i) {
        const Entry& e = entries_[i];
        const std::string_view lower(urls_.text.data() + urls_.starts[i],
                                     urls_.starts[i + 1] - urls_.starts[i] - 1);
        return needle.Like(e.exact, e.ascii, lower, e.row.url.url);
    };
    auto pathLike = [&](std::size_t i) {
        const Entry& e = entries_[i];
        if (e.row.pathIsNull) return false;
        const std::string_view lower(pathsText_.text.data() + pathsText_.starts[i],
                                     pathsText_.starts[i + 1] - pathsText_.starts[i] - 1);
        return needle.Like(e.exact, e.ascii, lower, e.row.url.path);
    };
    auto equalsBits = [&](std::size_t i) {
        const Entry& e = entries_[i];
        return (!e.row.pathIsNull && e.row.url.path == needle.key ? kPathEquals : 0) |
               (!e.row.domainIsNull && e.row.url.domain == needle.key ? kDomainEquals : 0);
    };

    // The row whose url is the text matches (a text matches itself) and ranks first.
    const std::size_t urlRow = Find(needle.key);
    if (urlRow < n)
        offer(kUrlEquals | equalsBits(urlRow) | (pathLike(urlRow) ? kPathLike : 0), urlRow);

    // Rows whose path contains the text. Every row whose path equals the text is
    // among them; rows whose domain equals it may be.
    int pathEqualsLeft = countOf(paths_);
    int domainEqualsLeft = countOf(domains_);
    std::vector<std::size_t> pathRows;  // every path candidate passed, in order
    bool pathsDone = true;
    std::size_t odd = 0;
    for (std::size_t i = NextCandidate(pathsText_, needle, 0, odd); i < n;
         i = NextCandidate(pathsText_, needle, i + 1, odd)) {
        if (top.size() == limit) {
            // Later rows come later in the order too, so they lose ties.
            const int best = (pathEqualsLeft > 0 ? kPathEquals : 0) | kPathLike |
                             (domainEqualsLeft > 0 ? kDomainEquals : 0);
            if (worst().rank >= best) {
                pathsDone = false;
                break;
            }
        }
        pathRows.push_back(i);
        const int equals = equalsBits(i);
        pathEqualsLeft -= (equals & kPathEquals) != 0;
        domainEqualsLeft -= (equals & kDomainEquals) != 0;
        if (i == urlRow || !pathLike(i) || !urlLike(i)) continue;
        offer(kPathLike | equals, i);
    }

    // The other rows whose url contains the text: only needed while the list is
    // not full, and then every row of the paths' search has been seen.
    if (pathsDone) {
        std::size_t seen = 0;
        odd = 0;
        for (std::size_t i = NextCandidate(urls_, needle, 0, odd); i < n;
             i = NextCandidate(urls_, needle, i + 1, odd)) {
            if (top.size() == limit) {
                const int best = domainEqualsLeft > 0 ? kDomainEquals : 0;
                if (worst().rank >= best) break;
            }
            while (seen < pathRows.size() && pathRows[seen] < i) ++seen;
            const bool pathCandidate = seen < pathRows.size() && pathRows[seen] == i;
            if (pathCandidate && pathLike(i)) continue;  // ranked above
            const int equals = equalsBits(i);
            if (!pathCandidate) domainEqualsLeft -= (equals & kDomainEquals) != 0;
            if (i == urlRow || !urlLike(i)) continue;
            offer(equals, i);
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
