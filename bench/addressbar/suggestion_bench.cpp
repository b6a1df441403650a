// Suggestion time per keystroke in the address bar: a fixed sequence of typed
// prefixes against histories of 1k, 10k and 100k realistic addresses, answered
// by the ranking statement on the database and by the in-memory index, in the
// same run. Prints the median and p99 per keystroke for both, and whether both
// gave the same rows in the same order for every keystroke. Asserts nothing.
//
//   suggestion_bench [rounds]
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "addressbar/url_history.h"

using Lumoba::AddressBar::UrlHistory;
using Clock = std::chrono::steady_clock;

namespace {

// Addresses like a player's history: many pages on a few dozen game and portal
// hosts, with paths, query strings and fragments.
std::vector<std::string> MakeAddresses(std::size_t count) {
    // The fixed seed makes every call build the same hosts and the same address stream, so a
    // larger count only extends that stream.
    std::mt19937 random(12345);
    const std::vector<std::string> words = {
        "games", "play",     "news",   "forum", "bbs",    "wiki",   "shop", "pay",
        "login", "user",     "server", "list",  "rank",   "guild",  "hero", "dragon",
        "sky",   "legend",   "online", "web",   "mobile", "static", "cdn",  "img",
        "video", "activity", "event",  "card",  "mail",   "help"};
    const std::vector<std::string> tlds = {".com", ".cn", ".net", ".org", ".com.cn", ".io"};
    std::vector<std::string> hosts;
    for (int i = 0; i < 60; ++i) {
        std::string host = (i % 3 == 0 ? "www." : i % 3 == 1 ? "s" + std::to_string(i) + "." : "");
        host += words[random() % words.size()] + words[random() % words.size()];
        host += tlds[random() % tlds.size()];
        hosts.push_back(host);
    }
    hosts.push_back("127.0.0.1:8080");
    hosts.push_back("localhost");
    std::vector<std::string> out;
    out.reserve(count);
    // The loop counts addresses before duplicates are removed, so the result can hold fewer than
    // count. The host index is an exponential draw with a mean of about 6.7, so the first dozen
    // hosts get most addresses, and draws of 61 or more land on "localhost".
    while (out.size() < count) {
        // A few hosts get most visits.
        const std::size_t h = std::min<std::size_t>(
            hosts.size() - 1,
            static_cast<std::size_t>(std::exponential_distribution<>(0.15)(random)));
        // About one address in four uses https.
        std::string url = (random() % 4 ? "http://" : "https://") + hosts[h];
        // Zero to three path segments follow, then an optional page, query and fragment, each
        // decided by its own draw.
        const int segments = static_cast<int>(random() % 4);
        for (int s = 0; s < segments; ++s) url += "/" + words[random() % words.size()];
        if (random() % 3 == 0) url += "/" + std::to_string(random() % 100000) + ".html";
        if (random() % 2 == 0)
            url += "?id=" + std::to_string(random() % 1000000) +
                   "&sid=" + std::to_string(random() % 500);
        if (random() % 10 == 0) url += "#" + words[random() % words.size()];
        out.push_back(std::move(url));
    }
    // Sorting followed by unique drops repeated addresses, and the list comes back sorted rather
    // than in the order drawn.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Writes `count` rows straight into tb_url in one transaction.
void Fill(const std::filesystem::path& db, std::size_t count) {
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, "INSERT OR IGNORE INTO tb_url VALUES(?, ?, ?, ?, ?)", -1, &insert,
                       nullptr);
    std::size_t made = 0;
    // Each pass asks MakeAddresses for count / 10 + 1 more addresses (101 more for 1,000 rows)
    // until count rows are in; addresses already inserted by earlier passes come back again and
    // the insert ignores them.
    for (std::size_t want = count; made < count; want += count / 10 + 1) {
        for (const std::string& url : MakeAddresses(want)) {
            if (made == count) break;
            const std::size_t hostStart = url.find("//") + 2;
            // The host ends at the first '/' or '?' after "//"; when there is neither, pathStart
            // stays npos and the host runs to the end of the address.
            const std::size_t pathStart =
                std::min(url.find('/', hostStart), url.find('?', hostStart));
            const std::string host = url.substr(hostStart, pathStart - hostStart);
            std::string path = pathStart == std::string::npos ? "" : url.substr(pathStart);
            // The path keeps only the part before any query or fragment.
            path = path.substr(0, path.find_first_of("?#"));
            // The running count makes every title different.
            const std::string title = "页面 " + host + " " + std::to_string(made);
            // SQLITE_TRANSIENT makes SQLite copy the strings, which are loop locals; the literal
            // bound to the fifth column can stay SQLITE_STATIC.
            sqlite3_bind_text(insert, 1, url.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, host.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, "", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            // sqlite3_changes is 0 after an ignored duplicate, so made counts only the rows
            // actually added.
            made += sqlite3_changes(handle) > 0;
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

// What a player types, one keystroke at a time.
std::vector<std::string> Keystrokes() {
    std::vector<std::string> out;
    for (const char* typed :
         {"www.gamesdragon.com/play", "http://s1", "localhost/", "127.0.0.1:8080/games", "lumoba",
          "forum", "hero legend", "news.cn", "login?id=12", "/pay/", "zzz", "%", "a_b"}) {
        const std::string text = typed;
        // Every prefix is a keystroke, so "zzz" gives "z", "zz" and "zzz"; the thirteen texts give
        // 115 keystrokes per round.
        for (std::size_t n = 1; n <= text.size(); ++n) out.push_back(text.substr(0, n));
    }
    return out;
}

struct Figures {
    double medianMs;
    double p99Ms;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    // Picks the value at rank round(q * (n - 1)); with 3 rounds n is 345, so the median is ms[172]
    // and p99 is ms[341]. ms must not be empty.
    const auto at = [&ms](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.99)};
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric or non-positive argument becomes 1 round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumoba-suggestion-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so afterwards the pattern holds the path of the
    // created folder.
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path temp = pattern;
    const std::vector<std::string> keys = Keystrokes();
    std::printf("%zu keystrokes per round, %d rounds\n", keys.size(), rounds);
    std::printf("%8s  %-22s  %-22s  %s\n", "rows", "statement median/p99", "index median/p99",
                "same rows");
    for (std::size_t rows : {std::size_t{1000}, std::size_t{10000}, std::size_t{100000}}) {
        const auto db = temp / ("url-" + std::to_string(rows) + ".db");
        // Fill writes straight into tb_url, so the table is first set up through a temporary
        // UrlHistory, which is destroyed before Fill opens the file.
        UrlHistory(db).Initialise();
        Fill(db, rows);
        const auto loadStart = Clock::now();
        // The load time covers opening the filled database and running Initialise.
        UrlHistory history(db);
        history.Initialise();
        const double loadMs =
            std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
        std::vector<double> plainMs, indexMs;
        // A history that did not open reports NO from the start.
        bool same = history.IsOpen();
        for (int r = 0; r < rounds; ++r) {
            for (const std::string& text : keys) {
                // Both paths answer the same text back to back, and each is timed on its own.
                auto t0 = Clock::now();
                const auto plain = history.QueryPlain(text);
                auto t1 = Clock::now();
                const auto fast = history.QuerySuggestions(text);
                auto t2 = Clock::now();
                plainMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                indexMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
                // A failed query on either side counts as different rows; only the first mismatch
                // for each size is printed.
                if (!plain || !fast || *plain != *fast) {
                    if (same) std::printf("  different rows for \"%s\"\n", text.c_str());
                    same = false;
                }
            }
        }
        const Figures p = Summarise(plainMs), f = Summarise(indexMs);
        std::printf("%8zu  %8.3f / %8.3f ms  %8.3f / %8.3f ms  %s   (load %.0f ms)\n", rows,
                    p.medianMs, p.p99Ms, f.medianMs, f.p99Ms, same ? "yes" : "NO", loadMs);
        // The slowest keystroke of the index path, for whoever tunes it.
        const auto slowest = std::max_element(indexMs.begin(), indexMs.end()) - indexMs.begin();
        // indexMs holds rounds × 115 entries in keystroke order, so the entry's index modulo the
        // keystroke count identifies its text.
        std::printf("          slowest index keystroke: \"%s\" %.3f ms\n",
                    keys[static_cast<std::size_t>(slowest) % keys.size()].c_str(),
                    indexMs[static_cast<std::size_t>(slowest)]);
    }
    // Removes the three database files together with the folder.
    std::filesystem::remove_all(temp);
    return 0;
}
