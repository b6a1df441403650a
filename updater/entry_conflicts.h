#pragma once
// Entries of one archive that cannot all be unpacked: one path named twice (also
// when spelled differently, "a/b" and "./a//b"), or a file at a path that another
// entry needs as a folder ("zz" and "zz/a"). Found in time linear in the number of
// entries and their path steps, before anything is written.
#include <string>
#include <vector>

#include "updater/package_archive.h"

namespace Lumoba::Updater {

// False with `error` naming the first conflict found.
bool EntriesAgree(const std::vector<ArchiveEntry>& entries, std::string& error);

}  // namespace Lumoba::Updater
