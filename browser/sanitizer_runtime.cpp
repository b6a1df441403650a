/*
 * Puts the AddressSanitizer runtime's own file at the front of LD_PRELOAD, once per process, so
 * that web processes started later inherit it.
 */
#include "browser/sanitizer_runtime.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <cstdlib>
#include <string>

extern "C" void __asan_init();
#endif

namespace Lumoba::Web {

void ShareSanitizerRuntimeWithEngineProcesses() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool done = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) == 0 || !info.dli_fname)
            return false;
        const std::string runtime = info.dli_fname;
        const char* current = std::getenv("LD_PRELOAD");
        std::string preload = current ? current : "";
        if (preload.find(runtime) != std::string::npos) return true;
        // The runtime goes ahead of anything already preloaded.
        preload = preload.empty() ? runtime : runtime + ":" + preload;
        return setenv("LD_PRELOAD", preload.c_str(), 1) == 0;
    }();
    (void)done;
#endif
}

}  // namespace Lumoba::Web
