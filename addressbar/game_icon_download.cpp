/*
 * Builds the file path of each game icon and fetches icons without blocking the main loop.
 * DownloadGameIcon packs the caller's token and callback into a Completion. That Completion either
 * goes straight back to the caller's main context (the file is already there, or the address is
 * not http or https) or travels with a detached thread that downloads the file. Post hands it to
 * the context, and complete_cb, running there, frees it and calls back only while the token is
 * alive.
 */
#include "addressbar/game_icon_download.h"

#include <glib.h>

#include <thread>

#include "platform/atomic_file.h"
#include "service/http_fetch.h"

namespace Lumoba::AddressBar {

namespace {

constexpr std::size_t kMaxNameBytes = 100;

struct Completion {
    std::weak_ptr<void> alive;
    std::function<void(bool)> done;
    bool ok = false;
};

gboolean complete_cb(gpointer data) {
    // The unique_ptr takes back the ownership released in Post, so the Completion is freed whether
    // or not the callback runs.
    std::unique_ptr<Completion> c(static_cast<Completion*>(data));
    if (!c->alive.expired() && c->done) c->done(c->ok);
    return G_SOURCE_REMOVE;
}

void Post(GMainContext* context, std::unique_ptr<Completion> c) {
    g_main_context_invoke_full(context, G_PRIORITY_DEFAULT, complete_cb, c.release(), nullptr);
}

bool IsWebAddress(std::string_view url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

std::filesystem::path GameIconPath(const std::filesystem::path& iconFolder, std::string_view name) {
    std::string file(name);
    for (char& c : file)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (file.size() > kMaxNameBytes) {
        std::size_t end = kMaxNameBytes;  // cut at a character boundary
        while (end > 0 && (static_cast<unsigned char>(file[end]) & 0xC0) == 0x80) --end;
        file.resize(end);
    }
    // An empty name becomes "_" and ".x" becomes "_.x", so the result is never a dot file or a
    // bare ".gif".
    if (file.empty() || file.front() == '.') file = "_" + file;
    return iconFolder / (file + ".gif");
}

void DownloadGameIcon(const std::string& url, const std::filesystem::path& target,
                      std::weak_ptr<void> alive, std::function<void(bool ok)> done) {
    auto completion = std::make_unique<Completion>();
    completion->alive = std::move(alive);
    completion->done = std::move(done);
    // This reference is dropped right after the completion is posted, on whichever thread
    // finishes.
    GMainContext* context = g_main_context_ref_thread_default();
    std::error_code ec;
    if (std::filesystem::is_regular_file(target, ec) || !IsWebAddress(url)) {
        // A non-web address whose file is missing, or whose check fails with an error, reports
        // false.
        completion->ok = !ec && std::filesystem::is_regular_file(target, ec);
        Post(context, std::move(completion));
        g_main_context_unref(context);
        return;
    }
    // The thread owns copies of what it needs and touches nothing shared; the
    // HTTP client's timeouts bound it.
    std::thread([url, target, context, completion = std::move(completion)]() mutable {
        Platform::EnsurePrivateDirectory(target.parent_path());
        completion->ok = Service::HttpDownloadToFile(url, target.string(), kMaxGameIconBytes);
        Post(context, std::move(completion));
        g_main_context_unref(context);
    }).detach();
}

}  // namespace Lumoba::AddressBar
