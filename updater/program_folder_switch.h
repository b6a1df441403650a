#pragma once
// Installing a package as one step. The complete new program folder is built
// beside the old one, in "<parent>/.<name>.unfurl-next": every file of the package
// written whole with its permission bits, every other file of the old folder
// carried over, all of it synced. Then the two folders are exchanged in one step
// (renameat2 with RENAME_EXCHANGE) and the parent synced: the program folder holds
// either the whole old or the whole new version at every moment, also when the
// process is killed. After the exchange the side folder holds the old version; it
// is kept until the new version has started, so the exchange can be made again to
// go back, and removed then. A side folder left by a killed run is removed by the
// next one.
#include <filesystem>
#include <string>

#include "updater/package_archive.h"

namespace Lumoba::Updater {

// "<parent>/.<name>.unfurl-next" for the program folder "<parent>/<name>".
std::filesystem::path SideFolderOf(const std::filesystem::path& program);

// Removes the side folder and the staging folders of earlier versions of this
// tool inside the program folder.
void RemoveLeftovers(const std::filesystem::path& program);

// Builds the side folder from the opened package and the old folder. False with
// `error` set; the program folder is untouched either way.
bool BuildSideFolder(const PackageArchive& archive, const std::filesystem::path& program,
                     std::string& error);

// Exchanges the program folder and its side folder in one step and syncs their
// parent. False with `error` set (nothing changed) when the exchange fails.
bool ExchangeWithSideFolder(const std::filesystem::path& program, std::string& error);

}  // namespace Lumoba::Updater
