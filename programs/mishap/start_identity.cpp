#include "programs/mishap/start_identity.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Lumoba::Mishap {

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

StartIdentity IdentityFromArguments(std::string_view executable,
                                    const std::vector<std::string>& args) {
    StartIdentity id;
    id.program = std::filesystem::path(executable).filename().string();
    if (id.program.empty()) id.program = "-";
    id.role = "main";
    id.tab = "-";
    const bool browser =
        std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--browser") != args.end();
    const bool plugin =
        std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--plugin") != args.end();
    if (browser) {
        id.role = "browser";
        // The tab id is the "n:" token; only digits are taken, so a stray value
        // on the command line never reaches the report as something else.
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::string_view arg = args[i];
            if (arg.starts_with("n:") && AllDigits(arg.substr(2))) {
                id.tab = std::string(arg.substr(2));
                break;
            }
        }
    } else if (plugin) {
        id.role = "plugin";
    }
    return id;
}

StartIdentity CurrentIdentity() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        args.push_back(
            all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return IdentityFromArguments(ec ? std::string_view() : std::string_view(exe.native()), args);
}

}  // namespace Lumoba::Mishap
