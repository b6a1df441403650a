/*
 * Turns the tab processes' download reports into rows of the frame's download bar and sends the
 * user's answers back to the tabs. Install registers three page-command handlers that pass the tab
 * id and JSON payload to OnStarted, OnProgress and OnDone; each parses the report, looks up the
 * row keyed by tab id and download id, sets its phase and calls Refresh to redraw it. rows_ holds
 * the rows by key while order_ keeps their top-to-bottom order, and adding or removing a row goes
 * through UpdateBar so the bar's height follows the row count. Clicks reach HandleNotify through
 * the frame's hook, and a one-second GLib timer runs CheckTabs while any row is running or asking.
 */
#include "frame/download_bar.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "frame/main_frame.h"
#include "frame/tab_sends.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/payload_text.h"
#include "platform/protocol.h"
#include "ui/button.h"
#include "ui/callback_guard.h"
#include "ui/container.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/notification.h"
#include "ui/progress.h"

namespace Lumoba::Frame {
namespace P = Protocol;

namespace {

// The size limit passed to ParseJson for one report payload.
constexpr std::size_t kMaxReportBytes = 8192;
// Byte caps for the file name and the error text taken from a report; the folder is capped at 4096
// where it is read.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxErrorBytes = 200;

// Fixed state texts that Refresh, OnDone and CheckTabs put into a row's state label.
constexpr const char* kAskText = "网页自行开始了下载，是否保存？";
constexpr const char* kDoneText = "已完成";
constexpr const char* kFailedText = "下载失败";
constexpr const char* kCancelledText = "已取消";
constexpr const char* kWaitingText = "等待中";
constexpr const char* kTabGoneText = "下载失败：标签已关闭";
// How often rows of running downloads look whether their tab is still there.
constexpr unsigned kCheckTabsSeconds = 1;

// Returns nullopt on any parse failure or when the root is not an object with an unsigned 64-bit
// "id", so callers read "id" without further checks.
std::optional<Json::Value> ParseReport(std::string_view text) {
    auto root = Platform::ParseJson(text, {.maxBytes = kMaxReportBytes});
    if (!root || !root->isObject() || !(*root)["id"].isUInt64()) return std::nullopt;
    return root;
}

// A text member cut at its first NUL and to `maxBytes`, as valid UTF-8.
std::string TextOf(const Json::Value& v, const char* member, std::size_t maxBytes) {
    const Json::Value& m = v[member];
    std::string out = m.isString() ? Platform::PayloadText(m.asString(), maxBytes) : std::string();
    // Control characters become spaces so a name or error stays on its one-line label; the
    // unsigned cast keeps UTF-8 bytes of 0x80 and above out of the test.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// A missing, negative or non-integer member reads as 0, which Refresh and ProgressText treat as an
// unknown size.
std::uint64_t NumberOf(const Json::Value& v, const char* member) {
    const Json::Value& m = v[member];
    return m.isUInt64() ? m.asUInt64() : 0;
}

std::string FormatSize(std::uint64_t bytes) {
    // g_autofree frees the GLib string once it has been copied into the returned std::string.
    g_autofree gchar* text = g_format_size(bytes);
    return text;
}

// Creates a builtin control by class name and applies the attributes in order; callers cast the
// result, so the class name must match the cast.
UI::Control* Make(std::string_view cls,
                  std::initializer_list<std::pair<const char*, const char*>> attrs) {
    UI::Control* c = UI::LayoutBuilder::CreateBuiltin(cls);
    for (const auto& [name, value] : attrs) c->SetAttribute(name, value);
    return c;
}

}  // namespace

// One download; tag ties the four buttons back to their row in HandleNotify, and the control
// pointers point into box.
struct DownloadBar::Row {
    Phase phase = Phase::Running;
    std::string name;
    std::string folder;
    std::string state;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    std::uintptr_t tag = 0;
    UI::Container* box = nullptr;  // owned by the bar
    UI::Label* nameLabel = nullptr;
    UI::Label* stateLabel = nullptr;
    UI::Container* progressArea = nullptr;
    UI::Progress* progress = nullptr;
    UI::Control* save = nullptr;
    UI::Control* refuse = nullptr;
    UI::Control* folderBtn = nullptr;
    UI::Control* close = nullptr;
};

DownloadBar::DownloadBar(CMainFrame& frame, DownloadBarHooks hooks)
    : frame_(frame), hooks_(std::move(hooks)) {
    bar_ = &frame_.RequireControl<UI::Container>("downloadBar");
}

// Removing the pending timer keeps check_tabs_cb from running with a dangling pointer, and
// clearing the frame's hook drops the lambda that captured this.
DownloadBar::~DownloadBar() {
    if (checkSource_) g_source_remove(checkSource_);
    if (installed_) frame_.Hooks().downloadBarNotify = nullptr;
}

void DownloadBar::Install() {
    if (installed_) return;
    auto tabOf = [](std::uint64_t dwData) {
        // Tab values above INT32_MAX become -1, which every report handler rejects; 2^32, for
        // example, gives -1 instead of wrapping to 0.
        return dwData > static_cast<std::uint64_t>(INT32_MAX) ? -1 : static_cast<int>(dwData);
    };
    MessageReceiver& receiver = frame_.Messages();
    // The registration handles are kept in messages_; every handler answers 0.
    messages_.push_back(receiver.OnPageCommand(
        P::CD_DOWNLOAD_STARTED, [this, tabOf](std::uint64_t tab, std::string_view payload) {
            OnStarted(tabOf(tab), payload);
            return Platform::LRESULT{0};
        }));
    messages_.push_back(receiver.OnPageCommand(
        P::CD_DOWNLOAD_PROGRESS, [this, tabOf](std::uint64_t tab, std::string_view payload) {
            OnProgress(tabOf(tab), payload);
            return Platform::LRESULT{0};
        }));
    messages_.push_back(receiver.OnPageCommand(
        P::CD_DOWNLOAD_DONE, [this, tabOf](std::uint64_t tab, std::string_view payload) {
            OnDone(tabOf(tab), payload);
            return Platform::LRESULT{0};
        }));
    frame_.Hooks().downloadBarNotify = [this](UI::Notification& n) { return HandleNotify(n); };
    installed_ = true;
}

// ---- reports ----------------------------------------------------------------------

void DownloadBar::OnStarted(int tabId, std::string_view json) {
    // A report is dropped unless its tab is registered; with no isRegistered hook every report is
    // dropped.
    if (tabId < 0 || !hooks_.isRegistered || !hooks_.isRegistered(tabId)) return;
    const auto report = ParseReport(json);
    if (!report) {
        g_message("download report of tab %d is malformed; ignored", tabId);
        return;
    }
    // The key pairs tab id and download id, so the same id from two tabs makes two rows.
    const Key key{tabId, (*report)["id"].asUInt64()};
    const bool ask = (*report)["ask"].isBool() && (*report)["ask"].asBool();
    Row* row = Find(key);
    if (!row) {
        // A full bar with no finished row to drop answers "cancel" at once, so the tab is not left
        // waiting.
        if (!MakeRoom()) {
            g_message("too many downloads shown; download of tab %d refused", tabId);
            Answer(key, "cancel");
            return;
        }
        row = MakeRow(key);
    } else if (ask && row->phase != Phase::Asking) {
        return;  // a running download is not asked about again
    }
    row->name = TextOf(*report, "name", kMaxNameBytes);
    row->folder = TextOf(*report, "folder", 4096);
    row->phase = ask ? Phase::Asking : Phase::Running;
    Refresh(*row);
    UpdateBar();
    g_debug("download row of tab %d: %s %s", tabId, row->name.c_str(), ask ? "asks" : "running");
    // The timer is armed only when none is pending; check_tabs_cb zeroes checkSource_ when it
    // stops, so a later start arms a new one.
    if (!checkSource_) checkSource_ = g_timeout_add_seconds(kCheckTabsSeconds, check_tabs_cb, this);
}

void DownloadBar::OnProgress(int tabId, std::string_view json) {
    if (tabId < 0 || !hooks_.isRegistered || !hooks_.isRegistered(tabId)) return;
    const auto report = ParseReport(json);
    if (!report) return;
    Row* row = Find({tabId, (*report)["id"].asUInt64()});
    // Progress counts only for Running rows; late reports for asking, done or failed rows change
    // nothing.
    if (!row || row->phase != Phase::Running) return;
    row->received = NumberOf(*report, "received");
    row->total = NumberOf(*report, "total");
    Refresh(*row);
}

void DownloadBar::OnDone(int tabId, std::string_view json) {
    if (tabId < 0 || !hooks_.isRegistered || !hooks_.isRegistered(tabId)) return;
    const auto report = ParseReport(json);
    if (!report) return;
    // A done report applies in any phase, asking included; an unknown key is ignored.
    Row* row = Find({tabId, (*report)["id"].asUInt64()});
    if (!row) return;
    const bool ok = (*report)["ok"].isBool() && (*report)["ok"].asBool();
    const std::string name = TextOf(*report, "name", kMaxNameBytes);
    // An empty name in the done report keeps the name from the start report.
    if (!name.empty()) row->name = name;
    row->phase = ok ? Phase::Done : Phase::Failed;
    g_debug("download row of tab %d: %s %s", tabId, row->name.c_str(), ok ? "done" : "failed");
    row->state.clear();
    if (!ok) {
        const std::string error = TextOf(*report, "error", kMaxErrorBytes);
        // The error "cancelled" gets the cancelled text; any other error follows the failed text
        // after a full-width colon, and an empty one leaves the failed text alone. Done rows keep
        // an empty state here for Refresh to fill.
        row->state = error == "cancelled"
                         ? kCancelledText
                         : std::string(kFailedText) + (error.empty() ? "" : "：" + error);
    }
    Refresh(*row);
}

// ---- rows ---------------------------------------------------------------------------

DownloadBar::Row* DownloadBar::Find(const Key& key) {
    const auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : &it->second;
}

// Below kMaxRows there is room; otherwise the first done or failed row in order_ is removed, e.g.
// with rows 2 and 5 finished, row 2 goes. False when every row is asking or running.
bool DownloadBar::MakeRoom() {
    if (rows_.size() < kMaxRows) return true;
    for (const Key& key : order_) {
        const Row& row = rows_.at(key);
        if (row.phase == Phase::Done || row.phase == Phase::Failed) {
            RemoveRow(key);
            return true;
        }
    }
    return false;
}

DownloadBar::Row* DownloadBar::MakeRow(const Key& key) {
    // operator[] default-constructs the Row; std::map nodes keep their addresses, so the returned
    // pointer stays valid until that row is erased.
    Row& row = rows_[key];
    order_.push_back(key);
    // Tags start at 1 and only grow, so a removed row's tag is not reused by a later row.
    row.tag = nextTag_++;
    const std::string height = std::to_string(kRowHeight);
    row.box = static_cast<UI::Container*>(
        Make("HorizontalLayout",
             {{"height", height.c_str()}, {"childpadding", "8"}, {"childvalign", "vcenter"}}));
    row.nameLabel = static_cast<UI::Label*>(
        Make("Label", {{"width", "240"}, {"endellipsis", "true"}, {"textcolor", "#FFFFFFFF"}}));
    // The progress bar sits in its own area so Refresh can hide the area outside the Running
    // phase.
    row.progressArea = static_cast<UI::Container*>(
        Make("HorizontalLayout", {{"width", "140"}, {"height", "6"}, {"childvalign", "vcenter"}}));
    row.progress = static_cast<UI::Progress*>(Make("Progress", {{"height", "6"},
                                                                {"bkcolor", "#FF3A4258"},
                                                                {"forecolor", "#FFFF7A1A"},
                                                                {"borderround", "6,6"}}));
    row.progressArea->Add(row.progress);
    row.stateLabel = static_cast<UI::Label*>(
        Make("Label", {{"endellipsis", "true"}, {"textcolor", "#FFD8DCE6"}}));
    row.save = Make("Button", {{"width", "64"},
                               {"height", "24"},
                               {"text", "保存"},
                               {"textcolor", "#FFFFFFFF"},
                               {"bkcolor", "#FFFF7A1A"},
                               {"hotbkcolor", "#FFE0620A"},
                               {"borderround", "8,8"}});
    row.refuse = Make("Button", {{"width", "64"},
                                 {"height", "24"},
                                 {"text", "不保存"},
                                 {"textcolor", "#FFD8DCE6"},
                                 {"bkcolor", "#FF3A4258"},
                                 {"hotbkcolor", "#FF4A5370"},
                                 {"borderround", "8,8"}});
    row.folderBtn = Make("Button", {{"width", "84"},
                                    {"height", "24"},
                                    {"text", "打开文件夹"},
                                    {"textcolor", "#FFD8DCE6"},
                                    {"hottextcolor", "#FFFF7A1A"},
                                    {"hotbkcolor", "#FF3A4258"},
                                    {"borderround", "8,8"}});
    row.close = Make("Button", {{"width", "20"},
                                {"height", "20"},
                                {"tooltip", "关闭"},
                                {"foreimage", "file='ICON_CLOSE.png' dest='2,2,18,18'"},
                                {"hotbkcolor", "#FF3A4258"},
                                {"borderround", "4,4"}});
    // The shared "download" prefix is what HandleNotify checks before searching the rows.
    row.save->SetName("downloadSaveBtn");
    row.refuse->SetName("downloadRefuseBtn");
    row.folderBtn->SetName("downloadFolderBtn");
    row.close->SetName("downloadCloseBtn");
    for (UI::Control* c : {row.save, row.refuse, row.folderBtn, row.close}) c->SetTag(row.tag);
    for (UI::Control* c :
         {static_cast<UI::Control*>(row.nameLabel), static_cast<UI::Control*>(row.progressArea),
          static_cast<UI::Control*>(row.stateLabel), row.save, row.refuse, row.folderBtn,
          row.close})
        row.box->Add(c);
    bar_->Add(row.box);
    return &row;
}

// An unknown key does nothing; the box leaves the bar before the row is erased, then order_ drops
// the key and the bar is resized.
void DownloadBar::RemoveRow(const Key& key) {
    const auto it = rows_.find(key);
    if (it == rows_.end()) return;
    bar_->Remove(it->second.box);
    rows_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
    UpdateBar();
}

// With total 0 only the received size is shown. Otherwise the percentage is received*100/total
// capped at 100: 512 of 2048 bytes gives 25, and 150 of 100 gives 100.
std::string DownloadBar::ProgressText(std::uint64_t received, std::uint64_t total) {
    if (total == 0) return FormatSize(received);
    const auto percent = static_cast<int>(
        std::min<std::uint64_t>(100, received * 100 / std::max<std::uint64_t>(1, total)));
    return FormatSize(received) + " / " + FormatSize(total) + "  " + std::to_string(percent) + "%";
}

void DownloadBar::Refresh(Row& row) {
    row.nameLabel->SetText(row.name);
    row.nameLabel->SetAttribute("tooltip", row.name);
    // The percentage stays -1 for an unknown total and is drawn as 0; the Done phase sets it to
    // 100.
    int percent = -1;
    if (row.total > 0)
        percent = static_cast<int>(std::min<std::uint64_t>(
            100, row.received * 100 / std::max<std::uint64_t>(1, row.total)));
    switch (row.phase) {
        case Phase::Asking:
            row.state = kAskText;
            break;
        case Phase::Running:
            // A running row with both counts at 0 has had no progress yet and shows the waiting
            // text.
            row.state = row.received == 0 && row.total == 0 ? kWaitingText
                                                            : ProgressText(row.received, row.total);
            break;
        case Phase::Done:
            // The larger of received and total is shown, so a done row whose total was never known
            // still shows its bytes.
            row.state =
                std::string(kDoneText) + "  " + FormatSize(std::max(row.received, row.total));
            percent = 100;
            break;
        case Phase::Failed:
            break;  // the state was set from the report
    }
    row.stateLabel->SetText(row.state);
    row.progress->SetValue(percent < 0 ? 0 : percent);
    // The progress area shows only while Running, save and refuse only while Asking, the folder
    // button in every other phase; the close button stays visible.
    row.progressArea->SetVisible(row.phase == Phase::Running);
    row.save->SetVisible(row.phase == Phase::Asking);
    row.refuse->SetVisible(row.phase == Phase::Asking);
    row.folderBtn->SetVisible(row.phase != Phase::Asking);
    row.box->NeedUpdate();
}

// Rows whose tab isRegistered no longer confirms, or all running rows when the hook is missing,
// become failed; no answer is sent to the tab.
void DownloadBar::CheckTabs() {
    for (auto& [key, row] : rows_) {
        if (row.phase != Phase::Running && row.phase != Phase::Asking) continue;
        if (hooks_.isRegistered && hooks_.isRegistered(key.first)) continue;
        row.phase = Phase::Failed;
        row.state = kTabGoneText;
        Refresh(row);
        g_debug("download row of tab %d: %s failed with its tab", key.first, row.name.c_str());
    }
}

// Keeps the timer while any row is running or asking; otherwise checkSource_ is zeroed before
// G_SOURCE_REMOVE, so the destructor does not remove a finished source and OnStarted can arm a new
// one.
int DownloadBar::check_tabs_cb(void* self) {
    auto* bar = static_cast<DownloadBar*>(self);
    // A check that failed keeps the timer (and the id held for it) for the next one.
    return UI::GuardCallback("DownloadBar::check_tabs_cb", int{G_SOURCE_CONTINUE}, [bar]() -> int {
        bar->CheckTabs();
        for (const auto& [key, row] : bar->rows_)
            if (row.phase == Phase::Running || row.phase == Phase::Asking) return G_SOURCE_CONTINUE;
        bar->checkSource_ = 0;
        return G_SOURCE_REMOVE;
    });
}

void DownloadBar::UpdateBar() {
    const bool show = !rows_.empty();
    // The height is rows times kRowHeight plus 8, e.g. 3 rows give 104; with no rows the bar is
    // hidden at height 0.
    const int height = show ? static_cast<int>(rows_.size()) * kRowHeight + 8 : 0;
    const bool changed = show != bar_->IsVisible() || height != bar_->GetFixedHeight();
    bar_->SetFixedHeight(height);
    bar_->SetVisible(show);
    // The frame and the pages are laid out again only when the visibility or the height changed.
    if (!changed) return;
    frame_.LayoutNow();
    if (hooks_.relayout) hooks_.relayout();
}

void DownloadBar::Answer(const Key& key, const char* answer) {
    // Without a tabWindow hook or a window for the tab, the answer is not sent.
    const Platform::HWND web = hooks_.tabWindow ? hooks_.tabWindow(key.first) : 0;
    if (web) SendCopyDataToTab(web, P::CD_WEB_DOWNLOAD_DECISION, key.second, answer);
}

void DownloadBar::OpenFolder(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path path(folder);
    // Only an absolute path to an existing directory is opened; the error_code overload makes a
    // failed check count as not a folder instead of throwing.
    if (folder.empty() || !path.is_absolute() || !std::filesystem::is_directory(path, ec)) {
        g_message("download folder %s is not a folder; not opened", folder.c_str());
        return;
    }
    if (hooks_.openFolder) {
        hooks_.openFolder(folder);
        return;
    }
    // Without an openFolder hook, the folder is opened as a file URI through GTK over the frame's
    // window.
    g_autofree gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (!uri) return;
    g_autoptr(GError) error = nullptr;
    if (!gtk_show_uri_on_window(frame_.GetGtkWindow(), uri, GDK_CURRENT_TIME, &error))
        g_message("cannot open %s: %s", uri, error ? error->message : "?");
}

// Returns false for anything but clicks on a row's buttons, leaving them to the frame's other
// handlers; a row is matched by both its tag and the sender being one of its buttons. True once a
// row button is handled, even when nothing changes.
bool DownloadBar::HandleNotify(UI::Notification& n) {
    if (n.type != UI::NotifyType::kClick || !n.sender) return false;
    const std::string name = n.sender->GetName();
    if (name.rfind("download", 0) != 0) return false;
    Key key{-1, 0};
    Row* row = nullptr;
    for (auto& [k, r] : rows_) {
        if (r.tag == n.sender->GetTag() && (n.sender == r.save || n.sender == r.refuse ||
                                            n.sender == r.folderBtn || n.sender == r.close)) {
            key = k;
            row = &r;
            break;
        }
    }
    if (!row) return false;
    g_debug("download row of tab %d: %s clicked", key.first, name.c_str());
    if (n.sender == row->save) {
        // A save click on a row that is no longer asking, e.g. after its done report, is taken but
        // does nothing.
        if (row->phase != Phase::Asking) return true;
        Answer(key, "save");
        row->phase = Phase::Running;
        Refresh(*row);
    } else if (n.sender == row->refuse) {
        // Refuse sends "cancel" only while the row still asks; in any phase it removes the row.
        if (row->phase == Phase::Asking) Answer(key, "cancel");
        RemoveRow(key);
    } else if (n.sender == row->folderBtn) {
        // An empty or missing folder is logged by OpenFolder and not opened.
        OpenFolder(row->folder);
    } else if (n.sender == row->close) {
        // Dismissing a download that is not finished stops it: nothing is saved
        // without a row that shows it.
        if (row->phase == Phase::Asking || row->phase == Phase::Running) Answer(key, "cancel");
        RemoveRow(key);
    }
    return true;
}

// ---- queries ------------------------------------------------------------------------

std::vector<DownloadBar::RowView> DownloadBar::Rows() const {
    // Rows come in display order; unlike Refresh, an unknown total gives -1 instead of 0, Done
    // gives 100, and the division happens only when total is above 0.
    std::vector<RowView> out;
    for (const Key& key : order_) {
        const Row& row = rows_.at(key);
        int percent = -1;
        if (row.phase == Phase::Done)
            percent = 100;
        else if (row.total > 0)
            percent =
                static_cast<int>(std::min<std::uint64_t>(100, row.received * 100 / row.total));
        out.push_back({key.first, key.second, row.phase, row.name, row.state, percent});
    }
    return out;
}

// True only while the bar is visible and has rows.
bool DownloadBar::IsShown() const { return bar_->IsVisible() && !rows_.empty(); }

// The index counts rows in display order; an out-of-range index or unknown button name gives
// nullptr.
UI::Control* DownloadBar::RowButton(std::size_t index, std::string_view which) const {
    if (index >= order_.size()) return nullptr;
    const Row& row = rows_.at(order_[index]);
    if (which == "save") return row.save;
    if (which == "refuse") return row.refuse;
    if (which == "folder") return row.folderBtn;
    if (which == "close") return row.close;
    return nullptr;
}

}  // namespace Lumoba::Frame
