#pragma once
// The icons of visited pages kept across starts: table tb_url_icon in url.db,
// beside the address history, mapping a page address (or a "scheme://host[:port]"
// origin) to the icon file its tab showed. Rows of the history list find their
// page's own icon again after a restart through it.
#include <optional>
#include <string>
#include <string_view>

namespace Poco::Data {
class Session;
}

namespace Lumoba::AddressBar {

class PageIconTable {
  public:
    // Uses the history's open session, which must outlive this table.
    explicit PageIconTable(Poco::Data::Session& session) : session_(session) {}

    // Creates the table when missing; false (logged) when that fails.
    bool Create();
    // Remembers `iconFile` for `key`, replacing an older one.
    bool Remember(std::string_view key, std::string_view iconFile);
    // The icon file remembered for `key`.
    std::optional<std::string> Find(std::string_view key) const;
    // Forgets `key` (its history row was deleted).
    bool Forget(std::string_view key);

  private:
    Poco::Data::Session& session_;
};

}  // namespace Lumoba::AddressBar
