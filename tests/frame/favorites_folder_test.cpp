// The favorites page of the account folder panel: its rows come from the
// favourites folder, groups collapse, a favorite opens its page, the import
// button writes other browsers' bookmarks as groups, and a page added to the
// favourites (copy-data 1026) is written only after the prompt, the sender
// learning whether it was.
#include "frame/favorites_folder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "accounts/internet_shortcut.h"
#include "app/core_client_call.h"
#include "frame/account_folder.h"
#include "frame/main_frame.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Frame {
namespace {

namespace fs = std::filesystem;

// Each test gets a favourites folder of shortcut files under temporary XDG folders. Install builds
// the frame and the account folder only when called, so a test can first Put extra files. Every
// action the folder asks for is recorded in the vectors below.
class FavoritesFolderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-favorites-folder-test").string();
        ASSERT_FALSE(root.empty());
        root_ = root;
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override {
        // Each test starts from one loose shortcut and a Games subfolder holding two.
        fs::remove_all(Folder());
        Put("Start.url", "http://start.example/");
        Put("Games/Dragon.url", "http://dragon.example/");
        Put("Games/Farm.url", "https://farm.example/");
    }
    void Install() {
        frame_ = std::make_unique<CMainFrame>(MainFrameHooks{});
        frame_->Create(nullptr, "LumobaBox");
        folder_ = std::make_unique<AccountFolder>(*frame_, fs::path(root_) / "accounts.xml");
        FavoritesActions actions;
        actions.openAddress = [this](const std::string& url) { opened_.push_back(url); };
        // Records the title and address with the offered group names, and runs nestedRequest_
        // once. std::exchange clears it first, so the nested call cannot set off another one. It
        // then returns choice_; an empty optional means the user cancelled.
        actions.prompt =
            [this](
                const std::string& title, const std::string& url,
                const std::vector<std::string>& groups) -> std::optional<Dialog::FavoriteChoice> {
            prompted_.push_back(title + " " + url);
            groups_ = groups;
            if (auto nested = std::exchange(nestedRequest_, nullptr)) nested();
            return choice_;
        };
        // Reads sources_ at the time of the click, so a test can change it between clicks.
        actions.bookmarkSources = [this] { return sources_; };
        actions.notice = [this](const std::string& text) { notices_.push_back(text); };
        actions.confirm = [this](const std::string& text) {
            asked_.push_back(text);
            return answer_;
        };
        folder_->Install({}, std::move(actions));
    }
    void TearDown() override {
        folder_.reset();
        frame_.reset();
    }

    static fs::path Folder() { return fs::path(root_) / "favorites"; }
    static void Put(const std::string& relative, const std::string& url) {
        fs::create_directories((Folder() / relative).parent_path());
        std::ofstream(Folder() / relative) << Accounts::ShortcutText(url);
    }
    FavoritesFolder& Favorites() { return *folder_->Favorites(); }
    // Returns the tag of the first entry with that title. When none has it, the test is marked
    // failed and -1 is returned, so the test can go on and report more.
    int TagOf(const std::string& title) {
        for (const auto& e : Favorites().Entries())
            if (e.record["title"].asString() == title) return e.tag;
        ADD_FAILURE() << "no entry " << title;
        return -1;
    }
    // The titles of the rows shown, in list order.
    std::vector<std::string> Shown() {
        std::vector<std::string> titles;
        UI::List& list = folder_->Panel()->FavoritesList();
        for (int i = 0; i < list.GetCount(); ++i) {
            UI::Control* row = list.GetItemAt(i);
            if (row->IsOwnVisible())
                titles.push_back(UI::WindowImplBase::FindSubControl(row, "title")->GetText());
        }
        return titles;
    }
    // Copy-data 1026 as a tab sends it; the frame's answer.
    Platform::LRESULT SendAddFavourite(const std::string& url, const std::string& title) {
        // Builds the same record a tab would send, and answers with the frame's result: 1 when the
        // page was written, 0 otherwise.
        const auto record = App::Core_ClientCall::MakeFavouriteRecord(url, title);
        return SendRecord(std::string(record.data(), record.size()));
    }
    // Calls the frame's handler directly on this thread. cds points into payload, which lives
    // until the call returns.
    Platform::LRESULT SendRecord(const std::string& payload) {
        Platform::COPYDATASTRUCT cds;
        cds.cbData = static_cast<std::uint32_t>(payload.size());
        cds.lpData = payload.data();
        return frame_->HandleCustomMessage(Platform::WM_COPYDATA, Protocol::CD_ADD_FAVOURITE,
                                           reinterpret_cast<Platform::LPARAM>(&cds));
    }

    static inline std::string root_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<AccountFolder> folder_;
    std::optional<Dialog::FavoriteChoice> choice_;
    std::vector<Accounts::BookmarkSource> sources_;
    std::vector<std::string> opened_, prompted_, groups_, notices_, asked_;
    bool answer_ = true;
    std::function<void()> nestedRequest_;  // run from inside the next prompt
};

using Titles = std::vector<std::string>;

TEST_F(FavoritesFolderTest, RowsShowTheFolderGroupsCollapseAndFavoritesOpen) {
    Install();
    // "未分组网页" heads the loose favourites, and each group is followed by its children.
    EXPECT_EQ(Shown(), (Titles{"未分组网页", "Start", "Games", "Dragon", "Farm"}));
    auto* games = Favorites().Element(TagOf("Games"));
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(games->GetClass(), "FavoritesGroupElement");
    // The group row's "tool" control stays hidden.
    EXPECT_FALSE(UI::WindowImplBase::FindSubControl(games, "tool")->IsOwnVisible());

    // A click toggles the group: the first hides Dragon and Farm, and the second brings back all
    // five rows.
    frame_->SendNotify(games, UI::NotifyType::kItemClick);
    EXPECT_EQ(Shown(), (Titles{"未分组网页", "Start", "Games"}));
    EXPECT_FALSE(games->IsExpanded());
    frame_->SendNotify(games, UI::NotifyType::kItemClick);
    EXPECT_EQ(Shown().size(), 5u);

    // Activating a favourite opens its address. Activating the group opens nothing, so only Farm's
    // address is recorded.
    frame_->SendNotify(Favorites().Element(TagOf("Farm")), UI::NotifyType::kItemActivate);
    frame_->SendNotify(games, UI::NotifyType::kItemActivate);  // a group opens nothing
    EXPECT_EQ(opened_, (Titles{"https://farm.example/"}));
}

TEST_F(FavoritesFolderTest, OnlyWebAddressesOpenOthersAreRefusedWithANotice) {
    struct Case {
        const char* title;
        const char* url;
        bool opens;
    };
    // Only http and https addresses that have a host open, in any letter case. Every other address
    // is refused with kNotAWebPageText.
    const Case cases[] = {
        {"LocalFile", "file:///etc/passwd", false},
        {"Script", "javascript:alert(document.cookie)", false},
        {"ScriptUpper", "JAVASCRIPT:alert(1)", false},
        {"Data", "data:text/html,<script>alert(1)</script>", false},
        {"Ftp", "ftp://files.example/", false},
        {"Internal", "lumoba://settings", false},
        {"NoScheme", "www.example.com", false},
        {"BareHttp", "http://", false},
        {"UpperHttps", "HTTPS://upper.example/", true},
        {"Plain", "http://plain.example/", true},
    };
    // Every case goes into an Odd group before Install, so the rows are built with them.
    for (const Case& c : cases) Put(std::string("Odd/") + c.title + ".url", c.url);
    Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        opened_.clear();
        notices_.clear();
        const int tag = TagOf(c.title);
        // A favourite that will be refused is still listed.
        ASSERT_NE(Favorites().Element(tag), nullptr) << "the favorite is listed";
        frame_->SendNotify(Favorites().Element(tag), UI::NotifyType::kItemActivate);
        if (c.opens) {
            EXPECT_EQ(opened_, (Titles{c.url}));
            EXPECT_TRUE(notices_.empty());
        } else {
            EXPECT_TRUE(opened_.empty());
            EXPECT_EQ(notices_, (Titles{FavoritesFolder::kNotAWebPageText}));
        }
    }
}

TEST_F(FavoritesFolderTest, TheSearchBoxFiltersTheFavoritesToo) {
    Install();
    auto* games = Favorites().Element(TagOf("Games"));
    // Games is collapsed first. The FARM case then shows the search reaching inside a collapsed
    // group, and the last case shows the collapse coming back.
    frame_->SendNotify(games, UI::NotifyType::kItemClick);  // collapsed
    auto* search = frame_->FindControl("accountFolderSearchEdit");
    ASSERT_NE(search, nullptr);
    // Matching ignores letter case and surrounding blanks, and looks at addresses as well as
    // titles. A matching group shows all it holds, and empty text restores the list as it was.
    const std::pair<const char*, Titles> cases[] = {
        {"FARM", {"Games", "Farm"}},                   // found inside a collapsed group
        {" start.example ", {"未分组网页", "Start"}},  // by address, blanks ignored
        {"games", {"Games", "Dragon", "Farm"}},        // a group shows all it holds
        {"nothing like it", {}},
        {"", {"未分组网页", "Start", "Games"}},  // collapsed again
    };
    for (const auto& [text, shown] : cases) {
        search->SetText(text);
        frame_->SendNotify(search, UI::NotifyType::kTextChanged);
        EXPECT_EQ(Shown(), shown) << text;
    }
}

TEST_F(FavoritesFolderTest, DeletingAFavoriteAsksThenRemovesItsFile) {
    Install();
    auto clickDelete = [&](const std::string& title) {
        UI::Control* button =
            UI::WindowImplBase::FindSubControl(Favorites().Element(TagOf(title)), "deleteItem");
        ASSERT_NE(button, nullptr);
        frame_->SendNotify(button, UI::NotifyType::kClick);
        // Runs the main loop briefly so that anything the click queued is handled before the
        // checks.
        Testing::RunFor(50);
    };
    // A refused confirmation still asks once, but keeps the file.
    answer_ = false;
    clickDelete("Dragon");
    EXPECT_EQ(asked_, (Titles{FavoritesFolder::kDeleteFavoriteText}));
    EXPECT_TRUE(fs::exists(Folder() / "Games" / "Dragon.url"));
    answer_ = true;
    clickDelete("Dragon");
    EXPECT_FALSE(fs::exists(Folder() / "Games" / "Dragon.url"));
    EXPECT_EQ(Shown(), (Titles{"未分组网页", "Start", "Games", "Farm"}));
    // DeleteFavorite refuses a group's tag, and the folder stays on disk.
    EXPECT_FALSE(Favorites().DeleteFavorite(TagOf("Games")));  // groups are not deleted here
    EXPECT_TRUE(fs::exists(Folder() / "Games"));
}

TEST_F(FavoritesFolderTest, TheImportButtonAddsEachSourceAsAGroup) {
    Install();
    // One source holding two bookmarks. The untitled one is listed by its address's host,
    // news.example.
    sources_ = {{"Firefox", {{"Wiki", "https://wiki.example/"}, {"", "http://news.example/a"}}}};
    frame_->SendNotify(frame_->FindControl("accountFolderImportIeFavorites"),
                       UI::NotifyType::kClick);
    EXPECT_EQ(Shown(), (Titles{"未分组网页", "Start", "Firefox", "news.example", "Wiki", "Games",
                               "Dragon", "Farm"}));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find("已导入 2 个网页"), std::string::npos) << notices_[0];

    sources_.clear();
    frame_->SendNotify(frame_->FindControl("accountFolderImportIeFavorites"),
                       UI::NotifyType::kClick);
    // A second import with no sources removes nothing and gives its own notice.
    EXPECT_EQ(Shown().size(), 8u);  // nothing is removed
    EXPECT_NE(notices_.back().find("没有找到"), std::string::npos) << notices_.back();
}

TEST_F(FavoritesFolderTest, AnAddedPageIsWrittenIntoTheChosenGroupAfterThePrompt) {
    Install();
    // Index 1 of the offered groups {"未分组网页", "Games"} is Games. The chosen name's path steps do
    // not leave that group: the file is written as Games/Dragon two.url.
    choice_ = Dialog::FavoriteChoice{"../Dragon/two", 1};
    EXPECT_EQ(SendAddFavourite("http://dragon.example/two", "Dragon two"), 1);
    ASSERT_EQ(prompted_, (Titles{"Dragon two http://dragon.example/two"}));
    EXPECT_EQ(groups_, (Titles{"未分组网页", "Games"}));
    EXPECT_EQ(Accounts::ReadShortcutFile(Folder() / "Games" / "Dragon two.url").value_or(""),
              "http://dragon.example/two");
    EXPECT_EQ(Shown(), (Titles{"未分组网页", "Start", "Games", "Dragon", "Dragon two", "Farm"}));

    // The same name again is kept beside the first.
    choice_ = Dialog::FavoriteChoice{"Start", 0};
    EXPECT_EQ(SendAddFavourite("http://start.example/2", "x"), 1);
    EXPECT_EQ(Accounts::ReadShortcutFile(Folder() / "Start (2).url").value_or(""),
              "http://start.example/2");
    EXPECT_EQ(Accounts::ReadShortcutFile(Folder() / "Start.url").value_or(""),
              "http://start.example/");
}

TEST_F(FavoritesFolderTest, NothingIsWrittenWhenCancelledOrTheRequestIsBad) {
    Install();
    const auto before = Favorites().Entries().size();
    choice_.reset();
    // A cancelled prompt writes nothing and answers 0.
    EXPECT_EQ(SendAddFavourite("http://cancel.example/", "Cancel"), 0);
    EXPECT_EQ(prompted_.size(), 1u);

    choice_ = Dialog::FavoriteChoice{"x", 0};
    // Addresses that are not web pages, and payloads that are too short or 5000 bytes long, are
    // all answered 0 before any prompt.
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "", "http://"})
        EXPECT_EQ(SendAddFavourite(url, "t"), 0) << url;
    EXPECT_EQ(SendRecord("short"), 0);
    EXPECT_EQ(SendRecord(std::string(5000, 'h')), 0);
    EXPECT_EQ(prompted_.size(), 1u);  // bad requests never reach the user

    // A request while the prompt is open is refused; the first goes on.
    choice_ = Dialog::FavoriteChoice{"First", 0};
    std::vector<Platform::LRESULT> nested;
    Platform::LRESULT first = -1;
    {
        const auto outer = prompted_.size();
        // The second request is sent from inside the first prompt. It is answered 0 without a
        // prompt of its own, while the first goes on, is written and answers 1.
        nestedRequest_ = [&] { nested.push_back(SendAddFavourite("http://second.example/", "2")); };
        first = SendAddFavourite("http://first.example/", "1");
        nestedRequest_ = nullptr;
        EXPECT_EQ(prompted_.size(), outer + 1);
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(nested, (std::vector<Platform::LRESULT>{0}));
    EXPECT_TRUE(fs::exists(Folder() / "First.url"));

    // A group chosen out of range lands in the first group.
    choice_ = Dialog::FavoriteChoice{"Far", 42};
    EXPECT_EQ(SendAddFavourite("http://far.example/", "Far"), 1);
    EXPECT_TRUE(fs::exists(Folder() / "Far.url"));
    EXPECT_EQ(Favorites().Entries().size(), before + 2);
}

TEST_F(FavoritesFolderTest, CtrlDAsksTheCurrentTabWithoutWaitingOnIt) {
    Install();
    // The current tab's window answers the add-favourite command as a tab does:
    // it sends its page's record to the main window.
    std::vector<Platform::LRESULT> answers;
    // A message window stands in for the current tab. It answers the add-favourite command by
    // sending its page's record back with copy-data, and stores the frame's answer.
    const Platform::HWND tab =
        Platform::CreateMessageWindow([&](Platform::HWND, Platform::UINT msg, Platform::WPARAM w,
                                          Platform::LPARAM) -> Platform::LRESULT {
            if (msg != Protocol::WM_LUMOBA_WEB_COMMAND || w != Protocol::kWebCommandAddFavourite)
                return 0;
            const auto record =
                App::Core_ClientCall::MakeFavouriteRecord("http://ctrl-d.example/", "Ctrl D");
            answers.push_back(Platform::SendCopyData(frame_->GetHwnd(), Protocol::CD_ADD_FAVOURITE,
                                                     0, record.data(), record.size()));
            return 0;
        });
    frame_->Hooks().currentTabWindow = [tab] { return tab; };
    choice_ = Dialog::FavoriteChoice{"Ctrl D", 0};

    // The key handler returns 0 at once, before any prompt. The prompt runs only when the tab's
    // copy-data arrives while the loop runs.
    EXPECT_EQ(frame_->HandleKeyCommand('D', Protocol::kKeyAddFavourite), 0);
    EXPECT_TRUE(prompted_.empty());  // the key's sender is not kept waiting on the prompt
    EXPECT_TRUE(Testing::RunUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<Platform::LRESULT>{1}));
    EXPECT_EQ(prompted_, (Titles{"Ctrl D http://ctrl-d.example/"}));
    EXPECT_TRUE(fs::exists(Folder() / "Ctrl D.url"));
    // The hook is cleared before the window is destroyed, so the frame is never handed a dead
    // window.
    frame_->Hooks().currentTabWindow = nullptr;
    Platform::DestroyMessageWindow(tab);
}

}  // namespace
}  // namespace Lumoba::Frame
