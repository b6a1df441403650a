/*
 * Downloads page icons on one worker thread and caches them under hashed names. Request takes a
 * reference to the caller's thread-default context and queues a job under the lock. Run pops jobs
 * in order, calls the blocking FetchPageIcon and hands the job to PostToMainContext, so the
 * callback runs on that context, whose source then owns and deletes the job. FetchPageIcon writes
 * to a unique temporary file and renames it over the target only after the size and decode checks
 * pass.
 */
#include "browser/page_icon_fetcher.h"

#include <Poco/DigestEngine.h>
#include <Poco/SHA1Engine.h>
#include <glib.h>
#include <sys/stat.h>

#include <atomic>
#include <system_error>

#include "browser/main_context_post.h"
#include "platform/atomic_file.h"
#include "service/http_fetch.h"
#include "ui/callback_guard.h"
#include "ui/image_file.h"

namespace Lumoba::Web {

namespace fs = std::filesystem;

std::string IconCacheFileName(std::string_view iconUrl) {
    Poco::SHA1Engine engine;
    engine.update(iconUrl.data(), static_cast<unsigned>(iconUrl.size()));
    return Poco::DigestEngine::digestToHex(engine.digest()) + ".ico";
}

namespace {

// Pictures larger than the limits of image_file.h are refused before decoding.
bool DecodesAsImage(const fs::path& file) {
    std::string why;
    if (!UI::LoadImageFile(file, {16, 16}, &why)) {
        g_debug("icon %s refused: %s", file.c_str(), why.c_str());
        return false;
    }
    return true;
}

std::string TempName(const std::string& name) {
    static std::atomic<unsigned> serial{0};
    // The process id and a counter keep temporary names apart across processes and across
    // successive fetches of the same address.
    return name + ".part-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

}  // namespace

std::optional<fs::path> FetchPageIcon(const std::string& iconUrl, const fs::path& folder) {
    if (iconUrl.empty() || !Platform::EnsurePrivateDirectory(folder)) return std::nullopt;
    const std::string name = IconCacheFileName(iconUrl);
    const fs::path target = folder / name;
    const fs::path temp = folder / TempName(name);
    std::error_code ec;
    bool ok = Service::HttpDownloadToFile(iconUrl, temp.string(), kMaxIconFileBytes);
    if (ok) {
        const auto size = fs::file_size(temp, ec);
        // An empty file, one larger than kMaxIconFileBytes, or one that fails to decode counts as
        // no icon, and the partial file is removed below.
        ok = !ec && size > 0 && size <= kMaxIconFileBytes && DecodesAsImage(temp);
    }
    // The mode is narrowed before the rename, so the file never appears under its final name with
    // wider permissions.
    if (ok) {
        ::chmod(temp.c_str(), 0600);
        fs::rename(temp, target, ec);  // atomic replacement of an older copy
        ok = !ec;
    }
    if (!ok) {
        fs::remove(temp, ec);
        return std::nullopt;
    }
    return target;
}

struct PageIconFetcher::Job {
    std::string url;
    Done done;
    GMainContext* context = nullptr;  // a reference
    std::optional<fs::path> result;
};

PageIconFetcher::PageIconFetcher(fs::path folder)
    : folder_(std::move(folder)), thread_([this] { Run(); }) {}

PageIconFetcher::~PageIconFetcher() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        // Queued jobs never reach the worker, so their context references are released here and
        // their callbacks never run.
        for (auto& job : jobs_) g_main_context_unref(job->context);
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void PageIconFetcher::Request(std::string iconUrl, Done done) {
    auto job = std::make_unique<Job>();
    job->url = std::move(iconUrl);
    job->done = std::move(done);
    job->context = g_main_context_ref_thread_default();
    {
        std::lock_guard guard(lock_);
        if (stopping_) {
            g_main_context_unref(job->context);
            return;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void PageIconFetcher::Run() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping returns even if jobs remain; the destructor has already emptied the queue.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job->result = FetchPageIcon(job->url, folder_);
        GMainContext* context = job->context;
        // Ownership of the job passes to the source; the delete notifier frees it after the
        // callback or when the source is dropped unrun.
        PostToMainContext(
            context,
            [](gpointer data) -> gboolean {
                auto* j = static_cast<Job*>(data);
                UI::GuardCallback("PageIconFetcher done", [j] {
                    if (j->done) j->done(std::move(j->result));
                });
                return G_SOURCE_REMOVE;
            },
            job.release(), [](gpointer data) { delete static_cast<Job*>(data); });
        // Only the job's own context reference, taken in Request, is dropped here.
        g_main_context_unref(context);
    }
}

}  // namespace Lumoba::Web
