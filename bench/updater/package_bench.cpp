// Reading a package with many entries: archives of 25,000, 50,000 and 100,000 small
// files (made here with libzip) are checked as the updater checks them (directory,
// conflicts, every entry read) and, with "--unpack", unpacked as Unfurl unpacks
// them. Prints the time and the time per entry of each size; with linear work the
// time per entry stays flat as the count doubles.
//
//   package_bench [--unpack]
#include <stdlib.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "updater/package_archive.h"
#include "updater/package_unpack.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool MakeArchive(const fs::path& file, int entries) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    static const char kText[] = "entry content\n";
    for (int i = 0; i < entries; ++i) {
        // 100 folders of files, so lookups of parents and paths both count.
        const std::string name = "d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".txt";
        zip_source_t* source = zip_source_buffer(zip, kText, std::strlen(kText), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool unpack = argc > 1 && std::strcmp(argv[1], "--unpack") == 0;
    std::string dirPattern = (fs::temp_directory_path() / "lumoba-package-XXXXXX").string();
    if (!::mkdtemp(dirPattern.data())) return 1;
    const fs::path dir = dirPattern;
    int status = 0;
    for (int entries : {25000, 50000, 100000}) {
        const fs::path zip = dir / ("p" + std::to_string(entries) + ".zip");
        if (!MakeArchive(zip, entries)) {
            std::fprintf(stderr, "cannot make %s\n", zip.c_str());
            status = 1;
            break;
        }
        std::string error;
        auto start = Clock::now();
        const bool checked = Lumoba::Updater::ReadPackageArchive(zip, {}, error).has_value();
        const double check = Seconds(start);
        std::printf("%6d entries: check %.3f s (%.2f us per entry)%s%s\n", entries, check,
                    check * 1e6 / entries, checked ? "" : " REFUSED: ", error.c_str());
        if (!checked) status = 1;
        if (unpack) {
            const fs::path target = dir / ("app" + std::to_string(entries));
            fs::create_directory(target);
            start = Clock::now();
            const bool unpacked = Lumoba::Updater::UnpackPackage(zip, target, error);
            const double took = Seconds(start);
            std::printf("%6d entries: unpack %.3f s (%.2f us per entry)%s%s\n", entries, took,
                        took * 1e6 / entries, unpacked ? "" : " FAILED: ", error.c_str());
            if (!unpacked) status = 1;
            fs::remove_all(target);
        }
        fs::remove(zip);
    }
    fs::remove_all(dir);
    return status;
}
