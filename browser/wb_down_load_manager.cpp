/*
 * Saves downloads that web views start into a download folder, keeping one record per download
 * keyed by an id stored on the download object. download_started_cb takes a download in only when
 * its view maps to a tab owner. decide_destination_cb then saves at once if the user recently
 * acted in the view; otherwise it asks the tab and waits for Decide, bounded by a timer. Saving
 * first reserves a unique file. Start, progress, failure and completion go to the owner's frame as
 * copy-data messages, and finished_cb removes the record.
 */
#include "browser/wb_down_load_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "browser/user_gesture_mark.h"
#include "platform/gobject_ptr.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "ui/callback_guard.h"

namespace Lumoba::Web {

namespace fs = std::filesystem;
namespace P = Protocol;

// Uses the XDG download folder when one is set, otherwise Downloads under the home folder.
fs::path UserDownloadFolder() {
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir)
        return dir;
    return fs::path(g_get_home_dir()) / "Downloads";
}

std::string PlainDownloadName(std::string_view suggested) {
    // Anything after an embedded NUL is dropped, and only the part after the last slash or
    // backslash stays. Example: "../a/b\c.txt" gives "c.txt".
    std::string name(suggested.substr(0, suggested.find('\0')));
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name = name.substr(slash + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (name.size() > 200) {
        // The tail is kept so the extension survives. Trimming leading continuation bytes
        // afterwards can leave the name a few bytes under 200.
        name = name.substr(name.size() - 200);
        // Do not start inside a UTF-8 sequence.
        while (!name.empty() && (static_cast<unsigned char>(name[0]) & 0xC0) == 0x80)
            name.erase(0, 1);
    }
    // Names that would mean the folder itself or its parent fall back to "download".
    if (name.empty() || name == "." || name == "..") name = "download";
    return name;
}

namespace {

// Candidate `n` of a plain name: the name itself, then "stem (n).ext".
fs::path Candidate(const fs::path& folder, const std::string& name, int n) {
    if (n == 0) return folder / name;
    const fs::path plain(name);
    // The extension is only the part after the last dot. Example: "archive.tar.gz" with n 2 gives
    // "archive.tar (2).gz".
    return folder /
           (plain.stem().string() + " (" + std::to_string(n) + ")" + plain.extension().string());
}

constexpr int kMaxCandidates = 10000;

}  // namespace

fs::path UniqueDownloadPath(const fs::path& folder, std::string_view suggested) {
    const std::string name = PlainDownloadName(suggested);
    fs::path candidate = folder / name;
    std::error_code ec;
    // This only checks and reserves nothing. The search stops at the first free name, at candidate
    // 9999, or when a check fails, and returns the name it stopped at.
    for (int n = 1; fs::exists(candidate, ec) && n < kMaxCandidates; ++n)
        candidate = Candidate(folder, name, n);
    return candidate;
}

std::optional<fs::path> ReserveDownloadPath(const fs::path& folder, std::string_view suggested) {
    const std::string name = PlainDownloadName(suggested);
    for (int n = 0; n < kMaxCandidates; ++n) {
        const fs::path candidate = Candidate(folder, name, n);
        // O_EXCL makes creating and claiming a name one step, so two downloads with the same name
        // never get the same file. The empty file is made with mode 0600.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Any error other than an existing name, such as a missing folder or no permission, ends
        // the search without a file.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// ---- The manager ------------------------------------------------------------------

struct WBDownLoadManager::Item {
    // Starting lasts until the destination is decided, and Asking lasts while the tab's answer is
    // awaited. Saving is set once a file is chosen, or once the download is being refused.
    enum class State { Starting, Asking, Saving };

    // The item takes its own reference on the download.
    Item(WBDownLoadManager* m, std::uint64_t i, WebKitDownload* d, DownloadOwner o, bool g)
        : manager(m), id(i), download(WEBKIT_DOWNLOAD(g_object_ref(d))), owner(o), gesture(g) {}
    ~Item() {
        if (questionTimer) g_source_remove(questionTimer);
        // Removes this manager's handlers from the download, so that its later signals reach no
        // freed record.
        g_signal_handlers_disconnect_by_data(download.get(), manager);
    }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    WBDownLoadManager* manager;
    std::uint64_t id;
    Platform::GObjectPtr<WebKitDownload> download;  // our reference, dropped after the disconnect
    DownloadOwner owner;
    bool gesture;
    State state = State::Starting;
    std::string suggested;  // plain name
    // Empty until a file is reserved. Failure and shutdown unlink the file only when this is set.
    fs::path path;          // reserved file while saving
    gint64 lastReport = 0;
    guint questionTimer = 0;
    // Set by the first failure report, so a second one, such as the one finished_cb raises, is
    // ignored.
    bool failed = false;
};

namespace {
constexpr const char* kIdKey = "lumoba-download-id";
}  // namespace

WBDownLoadManager::WBDownLoadManager(WebKitWebContext* context, OwnerLookup owners, fs::path folder)
    : context_(context), owners_(std::move(owners)), folder_(std::move(folder)) {
    handler_ =
        g_signal_connect(context_, "download-started", G_CALLBACK(download_started_cb), this);
}

WBDownLoadManager::~WBDownLoadManager() {
    if (handler_) g_signal_handler_disconnect(context_, handler_);
    // The process ends and its downloads with it: none may stay half written
    // under its final name.
    auto items = std::move(items_);
    // The records are moved out first, so handlers reached by the cancels below cannot erase
    // records while this loop walks them. The records, and with them their handlers, go when items
    // ends.
    for (auto& [id, item] : items) {
        if (!item->path.empty()) ::unlink(item->path.c_str());
        webkit_download_cancel(item->download.get());
    }
}

void WBDownLoadManager::CancelTab(int tabId) {
    // Each download gets its own reference first. Cancelling can reach finished_cb, which erases
    // the record and drops the record's reference, so the map would change during the walk.
    std::vector<Platform::GObjectPtr<WebKitDownload>> downloads;
    for (const auto& [id, item] : items_)
        if (item->owner.tabId == tabId)
            downloads.emplace_back(WEBKIT_DOWNLOAD(g_object_ref(item->download.get())));
    for (const auto& download : downloads) {
        g_message("tab %d went away; its download is cancelled", tabId);
        webkit_download_cancel(download.get());
    }
}

fs::path WBDownLoadManager::Folder() const {
    return folder_.empty() ? UserDownloadFolder() : folder_;
}

WBDownLoadManager::Item* WBDownLoadManager::ItemOf(WebKitDownload* download) {
    // A download without the id key reads as 0; an id with no record gives nullptr.
    const auto id = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(download), kIdKey));
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.get();
}

void WBDownLoadManager::Remove(std::uint64_t id) { items_.erase(id); }

void WBDownLoadManager::download_started_cb(WebKitWebContext*, WebKitDownload* download,
                                            gpointer self) {
    auto* m = static_cast<WBDownLoadManager*>(self);
    // A download that could not be taken in is refused, never saved unasked.
    const bool taken = UI::GuardCallback("WBDownLoadManager::download_started_cb", [&] {
        WebKitWebView* view = webkit_download_get_web_view(download);
        const std::optional<DownloadOwner> owner =
            view && m->owners_ ? m->owners_(view) : std::nullopt;
        if (!owner) {
            // Nobody could be told or asked about it.
            g_message("download without a tab refused");
            webkit_download_cancel(download);
            return;
        }
        const std::uint64_t id = m->nextId_++;
        // The id travels on the download object, so every later signal finds its record through
        // ItemOf.
        g_object_set_data(G_OBJECT(download), kIdKey, GSIZE_TO_POINTER(id));
        // Whether a user gesture preceded the download is judged once, now, from the view's last
        // user action.
        m->items_[id] = std::make_unique<Item>(m, id, download, *owner, HadRecentUserGesture(view));
        g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), self);
        g_signal_connect(download, "received-data", G_CALLBACK(received_data_cb), self);
        g_signal_connect(download, "failed", G_CALLBACK(failed_cb), self);
        g_signal_connect(download, "finished", G_CALLBACK(finished_cb), self);
    });
    // When the guarded step fails, the download is cancelled as well.
    if (!taken) webkit_download_cancel(download);
}

gboolean WBDownLoadManager::decide_destination_cb(WebKitDownload* download, gchar* suggested,
                                                  gpointer self) {
    auto* m = static_cast<WBDownLoadManager*>(self);
    // A decision that failed half-way refuses the download rather than leave it waiting.
    const bool decided = UI::GuardCallback("WBDownLoadManager::decide_destination_cb", [&] {
        Item* item = m->ItemOf(download);
        if (!item) {
            webkit_download_cancel(download);
            return;
        }
        item->suggested = PlainDownloadName(suggested ? suggested : "");
        if (item->gesture) {
            m->StartSaving(*item);
            return;
        }
        // The page started it on its own: the transfer waits for the user's answer.
        item->state = Item::State::Asking;
        // The item is the timer's data, and the item's destructor removes the timer if it is still
        // pending.
        item->questionTimer = g_timeout_add_seconds(kQuestionTimeoutS, question_timeout_cb, item);
        g_message("download of tab %d waits for the user: %s", item->owner.tabId,
                  item->suggested.c_str());
        // The tab is told with ask true, the suggested name and the download folder, since no file
        // exists yet.
        m->ReportStarted(*item, true);
    });
    if (!decided) webkit_download_cancel(download);
    // TRUE keeps the engine from picking a destination itself. An Asking download gets none until
    // Decide or the timeout.
    return TRUE;
}

gboolean WBDownLoadManager::question_timeout_cb(gpointer data) {
    auto* item = static_cast<Item*>(data);
    // Cleared first because returning G_SOURCE_REMOVE ends the source, so StartSaving and the
    // item's destructor must not remove it again.
    item->questionTimer = 0;
    UI::GuardCallback("WBDownLoadManager::question_timeout_cb", [item] {
        g_message("download question of tab %d not answered; refused", item->owner.tabId);
        // The cancel reaches failed_cb, which tells the tab.
        webkit_download_cancel(item->download.get());
    });
    return G_SOURCE_REMOVE;
}

void WBDownLoadManager::StartSaving(Item& item) {
    if (item.questionTimer) {
        g_source_remove(item.questionTimer);
        item.questionTimer = 0;
    }
    const fs::path folder = Folder();
    std::error_code ec;
    // An error here surfaces below, as a reservation that finds no file to make.
    fs::create_directories(folder, ec);
    const std::optional<fs::path> target = ReserveDownloadPath(folder, item.suggested);
    g_autofree char* uri = target ? g_filename_to_uri(target->c_str(), nullptr, nullptr) : nullptr;
    if (!uri) {
        g_message("download: no file can be made in %s", folder.c_str());
        // The reserved file is removed here because path stays empty, so failed_cb would not
        // remove it.
        if (target) ::unlink(target->c_str());
        item.state = Item::State::Saving;  // reported as failed by the cancel
        webkit_download_cancel(item.download.get());
        return;
    }
    item.path = *target;
    item.state = Item::State::Saving;
    // The reserved file is this download's own: the engine replaces it.
    webkit_download_set_allow_overwrite(item.download.get(), TRUE);
    webkit_download_set_destination(item.download.get(), uri);
    g_message("download of tab %d to %s", item.owner.tabId, item.path.c_str());
    ReportStarted(item, false);
}

bool WBDownLoadManager::Decide(int tabId, std::uint64_t id, bool save) {
    const auto it = items_.find(id);
    // A request for an unknown id, or for another tab's download, is refused.
    if (it == items_.end() || it->second->owner.tabId != tabId) return false;
    Item& item = *it->second;
    if (save) {
        // Saving starts only from Asking. A second "save", or a "save" after saving began, returns
        // false.
        if (item.state != Item::State::Asking) return false;
        StartSaving(item);
        return true;
    }
    g_message("download %llu of tab %d cancelled by the user", static_cast<unsigned long long>(id),
              tabId);
    // Refusing works in any state; the cancel reaches failed_cb, which reports it.
    webkit_download_cancel(item.download.get());
    return true;
}

void WBDownLoadManager::ReportStarted(const Item& item, bool ask) {
    Json::Value v(Json::objectValue);
    v["id"] = Json::UInt64(item.id);
    // Before a file is reserved, the suggested name and the download folder are sent. Afterwards
    // the reserved file's own name and folder are sent, and the name may carry a " (n)" suffix.
    v["name"] = item.path.empty() ? item.suggested : item.path.filename().string();
    v["folder"] = item.path.empty() ? Folder().string() : item.path.parent_path().string();
    v["ask"] = ask;
    Platform::SendCopyData(item.owner.frame, P::CD_DOWNLOAD_STARTED,
                           static_cast<std::uint64_t>(item.owner.tabId), Platform::CompactJson(v));
}

void WBDownLoadManager::ReportProgress(Item& item, bool force) {
    const gint64 now = g_get_monotonic_time();
    // Progress is sent at most once per kProgressIntervalUs, unless forced as on finishing.
    if (!force && now - item.lastReport < kProgressIntervalUs) return;
    item.lastReport = now;
    Json::Value v(Json::objectValue);
    v["id"] = Json::UInt64(item.id);
    v["received"] = Json::UInt64(webkit_download_get_received_data_length(item.download.get()));
    WebKitURIResponse* response = webkit_download_get_response(item.download.get());
    // Total is 0 while there is no response yet, and also when the server announced no length.
    v["total"] = Json::UInt64(response ? webkit_uri_response_get_content_length(response) : 0);
    Platform::SendCopyData(item.owner.frame, P::CD_DOWNLOAD_PROGRESS,
                           static_cast<std::uint64_t>(item.owner.tabId), Platform::CompactJson(v));
}

void WBDownLoadManager::received_data_cb(WebKitDownload* download, guint64, gpointer self) {
    auto* m = static_cast<WBDownLoadManager*>(self);
    UI::GuardCallback("WBDownLoadManager::received_data_cb", [m, download] {
        // Data arriving before a file is chosen, while the download is Asking, is not reported.
        if (Item* item = m->ItemOf(download); item && item->state == Item::State::Saving)
            m->ReportProgress(*item, false);
    });
}

void WBDownLoadManager::failed_cb(WebKitDownload* download, GError* error, gpointer self) {
    auto* m = static_cast<WBDownLoadManager*>(self);
    UI::GuardCallback("WBDownLoadManager::failed_cb", [&] {
        Item* item = m->ItemOf(download);
        if (!item || item->failed) return;
        item->failed = true;
        // Whatever arrived stays out of the reserved name: a partial file is no file.
        if (!item->path.empty()) ::unlink(item->path.c_str());
        // Each webkit_download_cancel in this file arrives here with the cancelled-by-user error,
        // so all of them are reported as "cancelled".
        const bool cancelled = error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                        WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        g_message("download %s of tab %d failed: %s", item->suggested.c_str(), item->owner.tabId,
                  error ? error->message : "?");
        Json::Value v(Json::objectValue);
        v["id"] = Json::UInt64(item->id);
        v["ok"] = false;
        v["name"] = item->path.empty() ? item->suggested : item->path.filename().string();
        v["error"] = cancelled ? "cancelled" : (error ? error->message : "failed");
        Platform::SendCopyData(item->owner.frame, P::CD_DOWNLOAD_DONE,
                               static_cast<std::uint64_t>(item->owner.tabId),
                               Platform::CompactJson(v));
    });
}

namespace {

// The engine ends a transfer whose connection closed early as if it were whole;
// with a plain (not re-encoded) body its announced length tells.
bool EndedEarly(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response) return false;
    // 0 means no length was announced, which counts as a whole transfer.
    const guint64 announced = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding =
        headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    // A missing Content-Encoding counts as plain, like "identity". Any other encoding skips the
    // check.
    if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0) return false;
    // Example: 1,000,000 bytes announced and 640,000 received gives true.
    return announced > 0 && webkit_download_get_received_data_length(download) < announced;
}

}  // namespace

void WBDownLoadManager::finished_cb(WebKitDownload* download, gpointer self) {
    auto* m = static_cast<WBDownLoadManager*>(self);
    // The record is looked up before the guard so it can be removed even when the guarded step
    // fails.
    Item* item = m->ItemOf(download);
    if (!item) return;
    UI::GuardCallback("WBDownLoadManager::finished_cb", [&] {
        if (!item->failed && EndedEarly(download)) {
            g_autoptr(GError) error =
                g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED,
                                    "the connection closed before the whole file came");
            // failed_cb sets failed and unlinks the reserved file, so the success report below is
            // skipped.
            failed_cb(download, error, self);
        }
        if (!item->failed) {
            // Forced so the final byte count is sent regardless of the interval.
            m->ReportProgress(*item, true);
            g_message("download finished: %s (%" G_GUINT64_FORMAT " bytes)", item->path.c_str(),
                      webkit_download_get_received_data_length(download));
            Json::Value v(Json::objectValue);
            v["id"] = Json::UInt64(item->id);
            v["ok"] = true;
            v["name"] = item->path.filename().string();
            v["error"] = "";
            Platform::SendCopyData(item->owner.frame, P::CD_DOWNLOAD_DONE,
                                   static_cast<std::uint64_t>(item->owner.tabId),
                                   Platform::CompactJson(v));
        }
    });
    // The finished download's record goes even when its report failed.
    m->Remove(item->id);
}

}  // namespace Lumoba::Web
