/*
 * Keeps desktop layout lists in a SQLite table that holds a single row with _id 1, accessed
 * through Poco::Data. The constructor opens the database, creates the table and the row, and
 * stores the session only when both steps succeed. Every other method returns Failed or nothing
 * while no session is held. HandleRequest validates a JSON request and passes "add" to Add. Add
 * reads every list column through ColumnValue and then appends the id to one desk column.
 */
#include "stores/desktop_table.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>
#include <Poco/Nullable.h>
#include <json/value.h>

#include <algorithm>
#include <array>

#include "platform/json_text.h"
#include "platform/paths.h"
#include "stores/sqlite_file.h"
#include "stores/store_log.h"

namespace Lumoba::Utils {

using namespace Poco::Data::Keywords;

namespace {

// Only _sidebar and _desk1 to _desk5 are read or written here; the other columns are created and
// left untouched.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS tb_desktop(_id INT NOT NULL PRIMARY KEY, _sidebar VARCHAR,"
    "\t\t\t\t\t\t\t_desk1 VARCHAR, _desk2 VARCHAR, _desk3 VARCHAR, _desk4 VARCHAR, _desk5 VARCHAR,"
    "              _appxy VARCHAR, _dock VARCHAR, _wallpaper_id INT, _layout VARCHAR)";
// Fails on the primary key when row 1 already exists; the constructor ignores that failure.
constexpr const char* kInsertRow = "INSERT INTO tb_desktop(_id) VALUES(1)";

// The columns searched for duplicates, in this order. Column names cannot be bound
// as parameters, so only these fixed names ever reach the SQL text.
constexpr std::array<std::string_view, 6> kColumns = {"_sidebar", "_desk1", "_desk2",
                                                      "_desk3",   "_desk4", "_desk5"};
// Largest request text HandleRequest passes to the JSON parser.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;
// Opening runs on the UI thread: never wait long for a locked database.
constexpr std::size_t kOpenTimeoutSeconds = 5;

// ColumnValue checks this before pasting a column name into its SQL text.
bool IsKnownColumn(std::string_view column) {
    return std::find(kColumns.begin(), kColumns.end(), column) != kColumns.end();
}

// Lists hold ids each followed by a comma, such as "a,b,". For id "b", "a" is compared first, then
// "b" matches. Items are compared whole, so "ab" never matches "a". The empty piece after the last
// comma is never compared.
bool ListContains(std::string_view list, std::string_view id) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == id) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

DesktopTable::DesktopTable(const std::filesystem::path& databasePath) {
    // session_ is set only once the table and row are in place, so any failure leaves it empty.
    auto session = OpenPrivateDatabase(databasePath, kOpenTimeoutSeconds, "desktop table");
    if (!session) return;
    try {
        *session << kCreateTable, now;
        try {
            *session << kInsertRow, now;
        } catch (const Poco::Exception&) {
            // The row exists already.
        }
        session_ = std::move(session);
    } catch (const Poco::Exception& e) {
        LogStoreNotice("cannot open desktop table", e.displayText());
    }
}

DesktopTable::~DesktopTable() = default;

std::optional<std::string> DesktopTable::ColumnValue(std::string_view column) {
    if (!session_ || !IsKnownColumn(column)) return std::nullopt;
    try {
        Poco::Nullable<std::string> value;
        std::size_t rows = 0;
        Poco::Data::Statement select(*session_);
        select << "SELECT d." << std::string(column) << " FROM tb_desktop AS d WHERE d._id = 1",
            into(value);
        rows = select.execute();
        // Zero rows means row 1 is missing; Add then reports Failed.
        if (rows == 0) return std::nullopt;  // the single row is gone
        // A column that was never written is NULL and reads as an empty list.
        return value.isNull() ? std::string() : value.value();
    } catch (const Poco::Exception& e) {
        LogStoreNotice("desktop table read failed", e.displayText());
        return std::nullopt;
    }
}

DesktopTable::Result DesktopTable::Add(int desk, std::string_view appId) {
    if (desk < 1 || desk > 5) return Result::Invalid;
    // A comma would split into other ids; an empty id would match an empty slot.
    if (appId.empty() || appId.size() > kMaxAppIdBytes ||
        appId.find(',') != std::string_view::npos) {
        return Result::Invalid;
    }
    if (!session_) return Result::Failed;
    // desk is already 1 to 5, so this is always one of kColumns and is safe to place in the SQL
    // text.
    const std::string column = "_desk" + std::to_string(desk);
    std::string target;
    // Checks all six columns, so an id already on any desk or on the sidebar counts as present. A
    // failed read stops the loop before anything is written.
    for (std::string_view name : kColumns) {
        auto list = ColumnValue(name);
        if (!list) return Result::Failed;
        if (ListContains(*list, appId)) return Result::AlreadyPresent;
        if (name == column) target = *list;
    }
    // The target list "a," becomes "a,b,", and an empty list becomes "b,", which keeps the
    // trailing-comma form ListContains expects.
    std::string updated = target + std::string(appId) + ",";
    try {
        Poco::Data::Statement update(*session_);
        update << "UPDATE tb_desktop SET " << column << " = ? WHERE _id = 1", use(updated);
        // No row changed means row 1 is gone, which is reported as Failed rather than Added.
        if (update.execute() == 0) return Result::Failed;
    } catch (const Poco::Exception& e) {
        LogStoreNotice("desktop table update failed", e.displayText());
        return Result::Failed;
    }
    return Result::Added;
}

DesktopTable::Result DesktopTable::HandleRequest(std::string_view requestJson) {
    const auto parsed = Platform::ParseJson(requestJson, {.maxBytes = kMaxRequestBytes});
    if (!parsed || !parsed->isObject()) return Result::Invalid;
    const Json::Value& request = *parsed;
    try {
        if (!request["func"].isString()) return Result::Invalid;
        const std::string func = request["func"].asString();
        // "delete" is accepted but never changes the table.
        if (func == "delete") return Result::Unchanged;
        if (func != "add") return Result::Invalid;
        const Json::Value& args = request["args"];
        if (!args.isObject() || !args["desk"].isIntegral() || !args["appId"].isString()) {
            return Result::Invalid;
        }
        // The range is checked on the full 64-bit value, so a huge number is refused instead of
        // being narrowed into range.
        const auto desk = args["desk"].asLargestInt();
        if (desk < 1 || desk > 5) return Result::Invalid;
        // "isFolder" is part of the request but does not change what is stored.
        return Add(static_cast<int>(desk), args["appId"].asString());
    } catch (const Json::Exception&) {
        return Result::Invalid;
    }
}

std::filesystem::path DesktopDatabasePath() {
    // The database file sits in the program data folder under kDesktopDatabaseFileName.
    return Platform::ProgramDataFolder() / std::string(kDesktopDatabaseFileName);
}

}  // namespace Lumoba::Utils
