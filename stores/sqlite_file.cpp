#include "stores/sqlite_file.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/atomic_file.h"
#include "stores/store_log.h"

namespace Lumoba::Utils {

namespace {

// SQLite creates a new database file with the process umask; this one holds the
// user's data and is made private before SQLite opens it. False when the path
// cannot be a database file (SQLite would otherwise retry for its whole timeout).
bool PrepareDatabaseFile(const std::filesystem::path& path) {
    if (!Platform::EnsurePrivateDirectory(path.parent_path())) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::fchmod(fd, 0600);
    ::close(fd);
    return regular;
}

}  // namespace

std::unique_ptr<Poco::Data::Session> OpenPrivateDatabase(const std::filesystem::path& path,
                                                         std::size_t busyTimeoutSeconds,
                                                         std::string_view what) {
    static std::once_flag registered;
    std::call_once(registered, [] { Poco::Data::SQLite::Connector::registerConnector(); });
    const std::string notice = "cannot open " + std::string(what);
    if (!PrepareDatabaseFile(path)) {
        LogStoreNotice(notice, path.string());
        return nullptr;
    }
    try {
        auto session = std::make_unique<Poco::Data::Session>(Poco::Data::SQLite::Connector::KEY,
                                                             path.string(), busyTimeoutSeconds);
        // A file that is not a database is only found out by reading it.
        *session << "SELECT count(*) FROM sqlite_master", Poco::Data::Keywords::now;
        return session;
    } catch (const Poco::Exception& e) {
        LogStoreNotice(notice, e.displayText());
        return nullptr;
    }
}

}  // namespace Lumoba::Utils
