// Loads a crash hook library, installs it the way LumobaBox does, and then
// crashes in the way the second argument names:
//   mishap_crasher LIBRARY KIND [ARGUMENTS...]
// KIND: segv, bus, fpe, ill, abrt, kill-segv, overflow. The further arguments
// only shape the command line the hook reads; MISHAP_SET_TAB=N calls the hook's
// EpCatchSetTab(N) before the crash.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using EpCatchInitFn = int (*)(int, int, int, int, int, const char*);

volatile int g_zero = 0;

int Recurse(int depth) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth == g_zero - 1) return 0;
    return Recurse(depth + 1) + pad[0];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // No core files from the crashes under test.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return 3;
    auto init = reinterpret_cast<EpCatchInitFn>(::dlsym(library, "EpCatchInit"));
    if (!init) return 4;
    std::printf("init %d\n", init(1, 1, 1, 0, 1, "Version_1.0"));
    // MISHAP_SET_TAB: the process takes another tab over after its start.
    if (const char* tab = std::getenv("MISHAP_SET_TAB")) {
        auto setTab = reinterpret_cast<void (*)(int)>(::dlsym(library, "EpCatchSetTab"));
        if (!setTab) return 6;
        setTab(std::atoi(tab));
    }
    std::fflush(stdout);

    const char* kind = argv[2];
    if (!std::strcmp(kind, "segv")) {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (!std::strcmp(kind, "bus")) {
        // Reading a mapped page beyond the end of an empty file.
        std::string name = (std::filesystem::temp_directory_path() / "mishap-bus-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        ::unlink(name.c_str());
        auto* page =
            static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (page == MAP_FAILED) return 5;
        return page[0];
    } else if (!std::strcmp(kind, "fpe")) {
        volatile int numerator = 7;
        return numerator / g_zero;
    } else if (!std::strcmp(kind, "ill")) {
        __builtin_trap();
    } else if (!std::strcmp(kind, "abrt")) {
        std::abort();
    } else if (!std::strcmp(kind, "kill-segv")) {
        ::kill(::getpid(), SIGSEGV);
        ::pause();
    } else if (!std::strcmp(kind, "overflow")) {
        return Recurse(0);
    }
    return 0;
}
