// The update package: its archive listing, and unpacking it over the program's
// folder, where no entry may land outside the folder or through a link in it.
#include "updater/package_archive.h"

#include "fuzz/support/fuzz_support.h"
#include "updater/package_unpack.h"

using namespace Lumoba;
namespace fs = std::filesystem;

namespace {

// A folder that is missing or unreadable sets ec and so counts as not empty.
bool IsEmptyFolder(const fs::path& folder) {
    std::error_code ec;
    return fs::is_empty(folder, ec) && !ec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = Fuzz::AsText(data, size);
    // One input in four tests an entry name alone; the other three write the input as the archive.
    if (Fuzz::TakeChoice(input, 4) == 0) {
        // An entry name alone.
        const std::string name(input);
        // A refused name gives nothing to check; an accepted one must be relative, non-empty and
        // free of ".." and root steps.
        if (const auto path = Updater::SafeEntryPath(name)) {
            Fuzz::Require(path->is_relative() && !path->empty(), "an entry path is relative");
            for (const auto& step : *path)
                Fuzz::Require(step != ".." && step != "/", "an entry path never steps out");
        }
        return 0;
    }
    const fs::path work = Fuzz::FreshFolder();
    const fs::path archive = work / "package.zip";
    const fs::path target = work / "program";
    const fs::path outside = work / "outside";
    fs::create_directories(target);
    fs::create_directories(outside);
    // A link inside the target points at outside, so any entry written through "linked" would
    // appear in outside and fail the check below.
    fs::create_directory_symlink(outside, target / "linked");
    Fuzz::WriteBytes(archive, input);

    std::string error;
    // The listing may fail on bad input; only listings that succeed are checked.
    if (const auto entries = Updater::ReadPackageArchive(archive, target, error)) {
        for (const auto& entry : *entries) {
            Fuzz::Require(entry.relativePath.is_relative(), "a listed entry is relative");
            for (const auto& step : entry.relativePath)
                Fuzz::Require(step != "..", "a listed entry never steps out");
        }
    }
    error.clear();
    // The result and error are ignored: only where unpacking wrote is checked.
    Updater::UnpackPackage(archive, target, error);
    Fuzz::Require(IsEmptyFolder(outside), "unpacking writes nothing through a link");
    std::error_code ec;
    std::size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(work, ec)) {
        (void)entry;
        ++beside;
    }
    // The work folder starts with package.zip, program and outside; a fourth item means something
    // was written beside the target.
    Fuzz::Require(beside == 3, "unpacking writes nothing beside the target folder");
    return 0;
}
