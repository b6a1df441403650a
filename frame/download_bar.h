#pragma once
// DownloadBar: the downloads of the tabs' pages, one row each at the bottom of the
// page area ("downloadBar" in main_frame.xml): the file name, the progress (bytes,
// and the percentage when the size is known), done or failed, a button that opens
// the download folder and one that dismisses the row. A download that a page
// started by itself is shown as a question (save or refuse) and waits for it.
//
// The tab processes report with copy-data 1120 (started), 1121 (progress) and
// 1122 (done); the answers go back to the tab's web window as copy-data 1123.
// Reports naming a tab that is not registered are ignored.
//
//   DownloadBar downloads(frame, hooks);
//   downloads.Install();  // registers the page commands, takes the bar's clicks
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/message_receiver.h"
#include "platform/window_types.h"

namespace Lumoba::UI {
class Button;
class Container;
class Control;
class Label;
class Progress;
struct Notification;
}  // namespace Lumoba::UI

namespace Lumoba::Frame {

class CMainFrame;

struct DownloadBarHooks {
    std::function<bool(int tabId)> isRegistered;
    std::function<Platform::HWND(int tabId)> tabWindow;
    // The bar changed its height: the pages are placed again.
    std::function<void()> relayout;
    // Shows the folder in the desktop's file manager; nullptr: the default way.
    std::function<void(const std::string& folder)> openFolder;
};

class DownloadBar {
  public:
    // Rows kept at most; a new download beyond them drops the oldest finished row,
    // or is refused when every row is still running.
    static constexpr std::size_t kMaxRows = 6;
    static constexpr int kRowHeight = 32;

    enum class Phase { Asking, Running, Done, Failed };
    // What a row shows (for tests and logs).
    struct RowView {
        int tabId;
        std::uint64_t id;
        Phase phase;
        std::string name;
        std::string state;
        int percent;  // -1 when the size is unknown
    };

    DownloadBar(CMainFrame& frame, DownloadBarHooks hooks);
    ~DownloadBar();
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    // Registers the download reports and takes the bar's clicks; throws
    // MessageRegistrationError when another part owns the reports.
    void Install();

    // The reports, as the page commands deliver them.
    void OnStarted(int tabId, std::string_view json);
    void OnProgress(int tabId, std::string_view json);
    void OnDone(int tabId, std::string_view json);

    std::vector<RowView> Rows() const;
    bool IsShown() const;
    // The button of row `index` ("save", "refuse", "folder", "close"), or nullptr.
    UI::Control* RowButton(std::size_t index, std::string_view which) const;

    // The text shown for an amount of bytes received of `total` (0 unknown).
    static std::string ProgressText(std::uint64_t received, std::uint64_t total);

  private:
    using Key = std::pair<int, std::uint64_t>;
    struct Row;

    bool HandleNotify(UI::Notification& n);
    Row* Find(const Key& key);
    Row* MakeRow(const Key& key);
    bool MakeRoom();
    void RemoveRow(const Key& key);
    void Refresh(Row& row);
    void Answer(const Key& key, const char* answer);
    void OpenFolder(const std::string& folder);
    void UpdateBar();
    // Rows still running or asking whose tab has gone end as failed.
    void CheckTabs();
    static int check_tabs_cb(void* self);

    CMainFrame& frame_;
    DownloadBarHooks hooks_;
    UI::Container* bar_ = nullptr;
    std::map<Key, Row> rows_;
    std::vector<Key> order_;  // rows from top to bottom
    std::uintptr_t nextTag_ = 1;
    bool installed_ = false;
    MessageRegistrations messages_;  // the download reports in the frame's receiver
    unsigned checkSource_ = 0;
};

}  // namespace Lumoba::Frame
