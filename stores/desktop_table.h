#pragma once
// The page desktop's placement of application icons: one row of tb_desktop in
// url.db (the sidebar and five desk pages, each a list of application ids, every
// id followed by ","). Service pages change it through the script bridge with
// {"func": "add"|"delete", "args": {...}}. An application appears at most once on
// the whole desktop.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Poco::Data {
class Session;
}

namespace Lumoba::Utils {

inline constexpr std::string_view kDesktopDatabaseFileName = "url.db";
// Longest application id accepted from a page.
inline constexpr std::size_t kMaxAppIdBytes = 256;

class DesktopTable {
  public:
    enum class Result {
        Added,           // the id was appended to the desk
        AlreadyPresent,  // the id is already somewhere on the desktop; nothing changed
        Unchanged,       // an accepted request that changes nothing ("delete")
        Invalid,         // malformed request, desk outside 1..5, unusable id
        Failed,          // the database is not open or a statement failed; row unchanged
    };

    // Opens (creating when needed, mode 0600) the database and makes sure the table
    // and its single row exist. A database that cannot be opened leaves the object
    // closed: every request then fails.
    explicit DesktopTable(const std::filesystem::path& databasePath);
    ~DesktopTable();
    DesktopTable(const DesktopTable&) = delete;
    DesktopTable& operator=(const DesktopTable&) = delete;

    bool IsOpen() const { return session_ != nullptr; }

    // The page's request text (copy-data 1028).
    Result HandleRequest(std::string_view requestJson);
    // Appends `appId` to desk `desk` (1..5) unless it is on the desktop already.
    Result Add(int desk, std::string_view appId);

    // The stored list of a column ("_sidebar", "_desk1".."_desk5"); empty for NULL,
    // nullopt on an unknown column or a database error.
    std::optional<std::string> ColumnValue(std::string_view column);

  private:
    std::unique_ptr<Poco::Data::Session> session_;
};

// <data folder>/url.db
std::filesystem::path DesktopDatabasePath();

}  // namespace Lumoba::Utils
