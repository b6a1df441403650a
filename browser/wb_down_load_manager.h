#pragma once
// Downloads of a web context. Every file a page downloads is saved in the user's
// download folder under a name reserved for it (never replacing an existing
// file) and reported to the main frame of its tab: started (with the question
// whether to save it when no user action in the page led to it), progress at a
// bounded rate, and done or failed. A download the user refuses, or that fails,
// leaves no file under its name.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::Web {

// g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), else ~/Downloads.
std::filesystem::path UserDownloadFolder();
// The suggested name reduced to a plain file name: no folders, no "." or "..",
// control characters replaced, at most 200 bytes; "download" when nothing is left.
std::string PlainDownloadName(std::string_view suggested);
// `folder`/`suggested` when free, else "name (1).ext", "name (2).ext", ...
std::filesystem::path UniqueDownloadPath(const std::filesystem::path& folder,
                                         std::string_view suggested);
// Like UniqueDownloadPath, but the name is taken by creating an empty private file
// exclusively (O_EXCL), so two downloads never get the same name. std::nullopt
// when the folder cannot take a file.
std::optional<std::filesystem::path> ReserveDownloadPath(const std::filesystem::path& folder,
                                                         std::string_view suggested);

// The tab a web view shows and the frame window it reports to.
struct DownloadOwner {
    int tabId = -1;
    Platform::HWND frame = 0;
};

class WBDownLoadManager {
  public:
    using OwnerLookup = std::function<std::optional<DownloadOwner>(WebKitWebView*)>;

    // Reports at most one progress of a download in this interval.
    static constexpr gint64 kProgressIntervalUs = 250 * 1000;
    // A question not answered in this time counts as refused.
    static constexpr guint kQuestionTimeoutS = 120;

    // `folder` empty: UserDownloadFolder() at the time of each download. A download
    // whose view has no owner is cancelled.
    WBDownLoadManager(WebKitWebContext* context, OwnerLookup owners,
                      std::filesystem::path folder = {});
    ~WBDownLoadManager();
    WBDownLoadManager(const WBDownLoadManager&) = delete;
    WBDownLoadManager& operator=(const WBDownLoadManager&) = delete;

    // The frame's answer for download `id` of tab `tabId`: save (only while it is
    // asked about) or cancel (asked about or running). False when that tab has no
    // such download.
    bool Decide(int tabId, std::uint64_t id, bool save);
    // The tab's window went away: its downloads can no longer be shown, so they
    // are cancelled.
    void CancelTab(int tabId);
    // Downloads not yet finished.
    std::size_t active() const { return items_.size(); }

  private:
    struct Item;

    static void download_started_cb(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested,
                                          gpointer self);
    static void received_data_cb(WebKitDownload* download, guint64, gpointer self);
    static void failed_cb(WebKitDownload* download, GError* error, gpointer self);
    static void finished_cb(WebKitDownload* download, gpointer self);
    static gboolean question_timeout_cb(gpointer data);

    Item* ItemOf(WebKitDownload* download);
    std::filesystem::path Folder() const;
    // Reserves the name and lets the transfer start; cancels when that fails.
    void StartSaving(Item& item);
    void ReportStarted(const Item& item, bool ask);
    void ReportProgress(Item& item, bool force);
    void Remove(std::uint64_t id);

    WebKitWebContext* context_;
    OwnerLookup owners_;
    std::filesystem::path folder_;
    gulong handler_ = 0;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::unique_ptr<Item>> items_;
};

}  // namespace Lumoba::Web
