#pragma once
// Opening a private SQLite database file of the data folder (url.db holds the
// desktop table and the address history) through the Poco SQLite connector.
#include <filesystem>
#include <memory>
#include <string_view>

namespace Poco::Data {
class Session;
}

namespace Lumoba::Utils {

// Opens `path`, creating the file (mode 0600, folder 0700) when it is missing. An
// existing file is never truncated or replaced, so a damaged database stays as it
// was for the user to recover. `busyTimeoutSeconds` bounds how long a statement
// waits for a lock held by another connection. Returns nullptr, after one line on
// standard error naming `what`, when the file cannot be opened or is not a
// database.
std::unique_ptr<Poco::Data::Session> OpenPrivateDatabase(const std::filesystem::path& path,
                                                         std::size_t busyTimeoutSeconds,
                                                         std::string_view what);

}  // namespace Lumoba::Utils
