#pragma once
// Downloads of a web context: every file a page downloads is saved in the user's
// download folder under a name that does not replace an existing file, with its
// progress logged.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace Lumoba::Web {

// g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), else ~/Downloads.
std::filesystem::path UserDownloadFolder();
// `folder`/`suggested` when free, else "name (1).ext", "name (2).ext", ... The
// suggested name is reduced to a plain file name (no folders, no "." or "..").
std::filesystem::path UniqueDownloadPath(const std::filesystem::path& folder,
                                         std::string_view suggested);

class WBDownLoadManager {
  public:
    // `folder` empty: UserDownloadFolder() at the time of each download.
    WBDownLoadManager(WebKitWebContext* context, std::filesystem::path folder = {});
    ~WBDownLoadManager();
    WBDownLoadManager(const WBDownLoadManager&) = delete;
    WBDownLoadManager& operator=(const WBDownLoadManager&) = delete;

  private:
    static void download_started_cb(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested,
                                          gpointer self);

    WebKitWebContext* context_;
    std::filesystem::path folder_;
    gulong handler_ = 0;
};

}  // namespace Lumoba::Web
