#include "browser/wb_down_load_manager.h"

#include <glib/gstdio.h>

#include <string>

namespace Lumoba::Web {

namespace fs = std::filesystem;

fs::path UserDownloadFolder() {
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir)
        return dir;
    return fs::path(g_get_home_dir()) / "Downloads";
}

fs::path UniqueDownloadPath(const fs::path& folder, std::string_view suggested) {
    std::string name(suggested);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        name = "download";
    if (name.size() > 200) name = name.substr(name.size() - 200);
    const fs::path plain(name);
    const std::string stem = plain.stem().string();
    const std::string ext = plain.extension().string();
    fs::path candidate = folder / name;
    std::error_code ec;
    for (int n = 1; fs::exists(candidate, ec) && n < 10000; ++n)
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    return candidate;
}

WBDownLoadManager::WBDownLoadManager(WebKitWebContext* context, fs::path folder)
    : context_(context), folder_(std::move(folder)) {
    handler_ =
        g_signal_connect(context_, "download-started", G_CALLBACK(download_started_cb), this);
}

WBDownLoadManager::~WBDownLoadManager() {
    if (handler_) g_signal_handler_disconnect(context_, handler_);
}

namespace {

void progress_cb(WebKitDownload* download, GParamSpec*, gpointer) {
    // Logged in steps of a tenth, so a large file does not flood the log.
    const int tenth = static_cast<int>(webkit_download_get_estimated_progress(download) * 10);
    auto* last = static_cast<int*>(g_object_get_data(G_OBJECT(download), "lumoba-tenth"));
    if (last && *last == tenth) return;
    if (!last) {
        last = g_new0(int, 1);
        g_object_set_data_full(G_OBJECT(download), "lumoba-tenth", last, g_free);
    }
    *last = tenth;
    g_message("download %s: %d%%", webkit_download_get_destination(download), tenth * 10);
}

void finished_cb(WebKitDownload* download, gpointer) {
    g_message("download finished: %s (%" G_GUINT64_FORMAT " bytes)",
              webkit_download_get_destination(download),
              webkit_download_get_received_data_length(download));
}

void failed_cb(WebKitDownload* download, GError* error, gpointer) {
    g_message("download failed: %s: %s", webkit_download_get_destination(download),
              error ? error->message : "?");
}

}  // namespace

void WBDownLoadManager::download_started_cb(WebKitWebContext*, WebKitDownload* download,
                                            gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), self);
    g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(progress_cb), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(finished_cb), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(failed_cb), nullptr);
}

gboolean WBDownLoadManager::decide_destination_cb(WebKitDownload* download, gchar* suggested,
                                                  gpointer self) {
    auto* manager = static_cast<WBDownLoadManager*>(self);
    const fs::path folder = manager->folder_.empty() ? UserDownloadFolder() : manager->folder_;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path target = UniqueDownloadPath(folder, suggested ? suggested : "");
    char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_message("download to %s", target.c_str());
    g_free(uri);
    return TRUE;
}

}  // namespace Lumoba::Web
