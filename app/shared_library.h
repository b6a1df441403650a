#pragma once
// A shared object loaded with dlopen and closed when the object goes.
#include <filesystem>
#include <optional>

namespace Lumoba::App {

class SharedLibrary {
  public:
    // Loads `path`; std::nullopt when it is missing or cannot be loaded.
    static std::optional<SharedLibrary> Load(const std::filesystem::path& path);

    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;
    void* handle() const { return handle_; }
    // Keeps the library loaded for the rest of the process.
    void Leak() { handle_ = nullptr; }

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

}  // namespace Lumoba::App
