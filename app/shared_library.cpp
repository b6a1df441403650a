/*
 * Owns one dlopen handle. Load opens it, the destructor and move assignment close it, and a move
 * empties the source, so each handle is closed once.
 */
#include "app/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace Lumoba::App {

std::optional<SharedLibrary> SharedLibrary::Load(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // RTLD_NOW makes unresolved symbols fail the load here rather than at a later call; RTLD_LOCAL
    // keeps the library's symbols out of libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    return SharedLibrary(handle);
}

SharedLibrary::~SharedLibrary() {
    if (handle_) ::dlclose(handle_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_) ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* SharedLibrary::Symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace Lumoba::App
