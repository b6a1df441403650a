/*
 * Keeps each key's icon file in the tb_url_icon table of the shared session. Remember overwrites,
 * Find reads, Forget deletes, and Create makes the table. The other three statements need the
 * table to exist, so Create runs first; otherwise they throw, which is logged. Every method
 * catches Poco exceptions, writes them to stderr through Log, and returns false or nullopt, so a
 * database error never reaches the caller.
 */
#include "addressbar/page_icon_table.h"

#include <Poco/Data/Session.h>
#include <Poco/Exception.h>

#include <cstdio>
#include <vector>

namespace Lumoba::AddressBar {

using namespace Poco::Data::Keywords;

namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS tb_url_icon(url VARCHAR NOT NULL PRIMARY KEY,"
    " icon VARCHAR NOT NULL)";
// url is the primary key, so a second Remember for the same key replaces the row instead of
// failing.
constexpr const char* kRemember = "INSERT OR REPLACE INTO tb_url_icon(url, icon) VALUES(?, ?)";
constexpr const char* kFind = "SELECT icon FROM tb_url_icon WHERE url=?";
constexpr const char* kForget = "DELETE FROM tb_url_icon WHERE url=?";

// Longer keys and paths are not kept (the history records addresses up to 8 KiB).
constexpr std::size_t kMaxKeyBytes = 8192;
constexpr std::size_t kMaxIconBytes = 4096;

void Log(const char* what, const Poco::Exception& e) {
    std::fprintf(stderr, "address history: %s: %s\n", what, e.displayText().c_str());
}

}  // namespace

bool PageIconTable::Create() {
    try {
        session_ << kCreate, now;
        return true;
    } catch (const Poco::Exception& e) {
        Log("cannot create the page icon table", e);
        return false;
    }
}

bool PageIconTable::Remember(std::string_view key, std::string_view iconFile) {
    // Out-of-range input is refused before any statement runs and gives false without a log line.
    if (key.empty() || key.size() > kMaxKeyBytes || iconFile.empty() ||
        iconFile.size() > kMaxIconBytes)
        return false;
    // use() binds named variables by reference, so the views are copied into strings that live
    // through the statement.
    std::string k(key), icon(iconFile);
    try {
        session_ << kRemember, use(k), use(icon), now;
        return true;
    } catch (const Poco::Exception& e) {
        Log("page icon not kept", e);
        return false;
    }
}

std::optional<std::string> PageIconTable::Find(std::string_view key) const {
    if (key.empty() || key.size() > kMaxKeyBytes) return std::nullopt;
    std::string k(key);
    // Reading into a vector makes "no row" an empty vector instead of an exception; the primary
    // key allows at most one row.
    std::vector<std::string> icons;
    try {
        session_ << kFind, use(k), into(icons), now;
    } catch (const Poco::Exception& e) {
        Log("page icon not read", e);
        return std::nullopt;
    }
    if (icons.empty()) return std::nullopt;
    return icons.front();
}

// No length check: a key too long to have been remembered just deletes nothing and still gives
// true.
bool PageIconTable::Forget(std::string_view key) {
    std::string k(key);
    try {
        session_ << kForget, use(k), now;
        return true;
    } catch (const Poco::Exception& e) {
        Log("page icon not forgotten", e);
        return false;
    }
}

}  // namespace Lumoba::AddressBar
