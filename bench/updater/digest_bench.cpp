// Throughput of the package digest (platform/file_digest.h) on a 100 MiB file,
// beside the system's md5sum on the same file in the same run. Each is run three
// times on the cached file; the best run counts. Prints MiB/s of both and the
// ratio (ours / md5sum), and checks that both give the same digest.
//
//   updater_bench [MiB]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/file_digest.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Md5sumOf(const fs::path& file) {
    const std::string command = "md5sum '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::string(line).substr(0, 32) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::max(1L, std::atol(argv[1])) : 100;
    std::string dirPattern = (fs::temp_directory_path() / "lumoba-digest-XXXXXX").string();
    if (!::mkdtemp(dirPattern.data())) return 1;
    const fs::path file = fs::path(dirPattern) / "package.zip";
    {
        std::ofstream out(file, std::ios::binary);
        std::mt19937_64 random(42);
        std::string block(1 << 20, '\0');
        for (long i = 0; i < mib; ++i) {
            for (std::size_t j = 0; j + 8 <= block.size(); j += 8) {
                const auto v = random();
                std::memcpy(block.data() + j, &v, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    double ours = 1e9, theirs = 1e9;
    std::string digest, reference;
    for (int run = 0; run < 3; ++run) {
        auto t = Clock::now();
        digest = Lumoba::Platform::FileMd5Hex(file).value_or("");
        ours = std::min(ours, Seconds(t));
        t = Clock::now();
        reference = Md5sumOf(file);
        theirs = std::min(theirs, Seconds(t));
    }
    std::printf("file: %ld MiB\n", mib);
    std::printf("package digest: %.1f MiB/s\n", static_cast<double>(mib) / ours);
    std::printf("md5sum:         %.1f MiB/s\n", static_cast<double>(mib) / theirs);
    std::printf("ratio (package digest / md5sum): %.2f\n", theirs / ours);
    std::printf("digests %s\n", digest == reference ? "agree" : "DIFFER");
    fs::remove_all(dirPattern);
    return digest == reference ? 0 : 1;
}
