#include "fuzz/support/fuzz_support.h"

#include <glib.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace Lumoba::Fuzz {

namespace {

std::filesystem::path& Root() {
    static std::filesystem::path root;
    return root;
}

void RemoveRoot() {
    std::error_code ec;
    if (!Root().empty()) std::filesystem::remove_all(Root(), ec);
}

GLogWriterOutput DiscardLog(GLogLevelFlags, const GLogField*, gsize, gpointer) {
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

std::filesystem::path FreshFolder() {
    if (Root().empty()) {
        // Shared memory where there is one: the parsers' atomic writes flush every
        // file, which on a disk costs more than the parsing itself.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        // libFuzzer may end a run without the exit handlers: the folders of processes
        // that are gone are removed here.
        const std::string prefix = "lumoba-fuzz-";
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(prefix)) continue;
            const long pid = std::atol(name.c_str() + prefix.size());
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(entry.path(), ec);
        }
        Root() = base / (prefix + std::to_string(::getpid()));
        std::filesystem::remove_all(Root(), ec);
        if (::mkdir(Root().c_str(), 0700) != 0) std::abort();
        std::atexit(RemoveRoot);
    }
    const auto folder = Root() / "work";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directory(folder, ec);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    return folder;
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    // The summary reaches the report even when the target's own stderr is closed.
    __sanitizer_report_error_summary(what);
    std::abort();
}

bool IsUtf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

void QuietLogs() { g_log_set_writer_func(DiscardLog, nullptr, nullptr); }

}  // namespace Lumoba::Fuzz
