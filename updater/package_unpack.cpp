/*
 * Installs an archive over an existing folder. Leftovers are removed, the archive is opened with
 * the target checks, a side folder is built and exchanged with the target, and leftovers are
 * removed again whatever the outcome.
 */
#include "updater/package_unpack.h"

#include "updater/package_archive.h"
#include "updater/program_folder_switch.h"

namespace Lumoba::Updater {

bool UnpackPackage(const std::filesystem::path& archive, const std::filesystem::path& target,
                   std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(target, ec)) {
        error = "not a folder: " + target.string();
        return false;
    }
    RemoveLeftovers(target);
    const auto zip = PackageArchive::Open(archive, target, error);
    const bool installed =
        zip && BuildSideFolder(*zip, target, error) && ExchangeWithSideFolder(target, error);
    RemoveLeftovers(target);
    return installed;
}

}  // namespace Lumoba::Updater
