#pragma once
// The page-icon step's network part: downloads an icon address on a worker
// thread (never on the GTK thread), checks that the file decodes as an image
// (ICO, PNG, GIF and the other formats of gdk-pixbuf) and keeps it in the icon
// folder under a stable name. The result is delivered on the GLib main context
// that asked for it.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace Lumoba::Web {

// Lower-case hexadecimal SHA-1 of the icon address + ".ico".
std::string IconCacheFileName(std::string_view iconUrl);

// Largest icon file kept; a larger download counts as no icon.
inline constexpr std::uintmax_t kMaxIconFileBytes = 1u << 20;

// Downloads `iconUrl` into `folder` (atomically, mode 0600) and returns the cached
// file when it decodes as an image. Blocking: for the worker thread and tests.
std::optional<std::filesystem::path> FetchPageIcon(const std::string& iconUrl,
                                                   const std::filesystem::path& folder);

class PageIconFetcher {
  public:
    // The cached file, or std::nullopt when there is no usable icon.
    using Done = std::function<void(std::optional<std::filesystem::path>)>;

    explicit PageIconFetcher(std::filesystem::path folder);
    // Waits for the download in progress (the HTTP client's short timeouts bound
    // it); queued requests are dropped without their callback.
    ~PageIconFetcher();
    PageIconFetcher(const PageIconFetcher&) = delete;
    PageIconFetcher& operator=(const PageIconFetcher&) = delete;

    // Queues a download; `done` runs later on the calling thread's default main
    // context. A caller that may go away first guards its callback itself.
    void Request(std::string iconUrl, Done done);

    const std::filesystem::path& folder() const { return folder_; }

  private:
    struct Job;
    void Run();

    std::filesystem::path folder_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Job>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Lumoba::Web
