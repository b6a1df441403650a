// The account folder panel of the main window: its rows follow the account
// model, groups collapse, the search box filters, the tool buttons ask and send
// their change requests, and an account opens with its credentials.
#include "frame/account_folder_panel.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/account_folder.h"
#include "frame/main_frame.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "tests/support/xdg_folders.h"
#include "ui/edit.h"
#include "ui/icon.h"
#include "ui/option.h"
#include "ui/tab_layout.h"

namespace Lumoba::Frame {
namespace {

using Testing::RunUntil;

// Each test starts from this tree: four groups, the first two being the default groups, and four
// accounts with passwords p1 to p4. Only Dragon Realm carries pageUserId and pagePasswordId, and
// 小号's address is upper-case so that address search can be shown to ignore case.
constexpr const char* kTree = R"({"accountGroups":[
  {"title":"最近添加帐号","children":[
     {"title":"Dragon Realm","userName":"knight01","password":"p1","url":"http://dragon.example/login","pageUserId":"u","pagePasswordId":"p"}]},
  {"title":"未分组帐号","children":[]},
  {"title":"三国","accountGroupId":7,"children":[
     {"title":"赵云 主号","userName":"zhaoyun","password":"p2","url":"http://sanguo.example/"},
     {"title":"小号","userName":"Archer","password":"p3","url":"http://SANGUO.example/play"}]},
  {"title":"Farm","children":[
     {"title":"Green Acres","userName":"farmer","password":"p4","url":"https://farm.example/"}]}
]})";

// Each test gets a real CMainFrame and an AccountFolder on it. The installed actions only record
// the confirm questions, notices and opened records, so no dialog blocks the test.
class AccountFolderPanelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A function-local static, so the temporary XDG root is made once and kept for every test
        // in the suite.
        static const std::string root =
            Testing::UseTemporaryXdgFolders("lumoba-account-panel-test").string();
        ASSERT_FALSE(root.empty());
        root_ = root;
        // GTK must be up, and the skin root set, before any SetUp creates a frame from the skin's
        // layouts.
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    void SetUp() override {
        // Only accounts.xml is removed between tests; anything else a test writes under the root,
        // such as the icon folder, must be removed by that test.
        std::filesystem::remove(File());
        frame_ = std::make_unique<CMainFrame>(MainFrameHooks{});
        frame_->Create(nullptr, "LumobaBox");
        g_object_ref(frame_->GetGtkWindow());
        // The folder takes the frame by reference, so it is built after the frame and, in
        // TearDown, reset before it.
        folder_ = std::make_unique<AccountFolder>(*frame_, File());
        AccountPanelActions actions;
        // The answer is whatever answer_ holds when the question comes, so a test chooses yes or
        // no by setting answer_ before it clicks.
        actions.confirm = [this](const std::string& text) {
            asked_.push_back(text);
            return answer_;
        };
        actions.notice = [this](const std::string& text) { notices_.push_back(text); };
        actions.openAccount = [this](const Json::Value& record) {
            opened_.push_back(record);
            return true;
        };
        folder_->Install(std::move(actions));
        // The panel's rows are built from the model, so after this the list holds the eight rows
        // of kAll.
        Model().RebuildAccountList(*Platform::ParseJson(kTree));
    }
    void TearDown() override {
        folder_.reset();
        frame_.reset();
    }

    static std::filesystem::path File() { return std::filesystem::path(root_) / "accounts.xml"; }
    Accounts::AccountModel& Model() { return folder_->Model(); }
    AccountFolderPanel& Panel() { return *folder_->Panel(); }
    // Returns the tag of the first entry with this title, or -1 after recording a failure. Titles
    // must therefore be unique, and a renamed entry is found by its new title.
    int TagOf(const std::string& title) const {
        for (const auto& e : folder_->Model().Entries())
            if (e.record["title"].asString() == title) return e.tag;
        ADD_FAILURE() << "no entry " << title;
        return -1;
    }
    // The titles of the rows shown, in list order.
    std::vector<std::string> Shown() const {
        // Collapsed or filtered rows are hidden, not removed, so GetCount can stay at 8 while this
        // list gets shorter.
        std::vector<std::string> titles;
        UI::List& list = folder_->Panel()->AccountList();
        for (int i = 0; i < list.GetCount(); ++i) {
            UI::Control* row = list.GetItemAt(i);
            if (row->IsOwnVisible())
                titles.push_back(UI::WindowImplBase::FindSubControl(row, "title")->GetText());
        }
        return titles;
    }
    // Clicks a tool button of a row, as the user does; the action runs from the
    // main loop.
    void ClickTool(const std::string& rowTitle, const std::string& tool) {
        // An ASSERT here returns only from this helper, not from the test that called it.
        CFolderElement* row = Panel().Element(TagOf(rowTitle));
        ASSERT_NE(row, nullptr);
        UI::Control* button = UI::WindowImplBase::FindSubControl(row, tool);
        ASSERT_NE(button, nullptr) << tool;
        frame_->SendNotify(button, UI::NotifyType::kClick);
        // The click's action is queued to the main loop, so the loop runs for 50 ms before the
        // caller checks its effects.
        Testing::RunFor(50);
    }

    static inline std::string root_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<AccountFolder> folder_;
    // True by default, so confirmations are accepted unless a test says otherwise.
    bool answer_ = true;
    std::vector<std::string> asked_;
    std::vector<std::string> notices_;
    std::vector<Json::Value> opened_;
};

using Titles = std::vector<std::string>;
// Each group is followed by its accounts, in tree order: four groups and four accounts make eight
// rows.
const Titles kAll = {"最近添加帐号", "Dragon Realm", "未分组帐号", "三国",
                     "赵云 主号",    "小号",         "Farm",       "Green Acres"};

TEST_F(AccountFolderPanelTest, RowsFollowTheModel) {
    EXPECT_EQ(Shown(), kAll);
    UI::List& list = Panel().AccountList();
    ASSERT_EQ(list.GetCount(), 8);
    for (int i = 0; i < list.GetCount(); ++i) {
        // Row i and model entry i belong together: the panel keeps the list in the model's entry
        // order.
        const auto& entry = Model().Entries()[i];
        auto* row = dynamic_cast<CFolderElement*>(list.GetItemAt(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(static_cast<int>(row->GetTag()), entry.tag);
        EXPECT_NE(row->GetInterface("updateData"), nullptr);
        EXPECT_EQ(row->GetClass(), entry.kind == Accounts::EntryKind::Group ? "AccountGroupElement"
                                                                            : "AccountElement");
    }
    // Changes through copy-data 1033 reach the rows.
    auto send = [&](int op, int tag, const char* json) {
        // The tag sits above the low 8 bits, which hold the operation: tag 3 with op 10 gives (3
        // << 8) | 10 = 778.
        Platform::SendCopyData(frame_->GetHwnd(), Protocol::CD_ACCOUNT_CHANGE,
                               (static_cast<std::uint64_t>(tag) << 8) | op, json);
    };
    send(5, 0, R"({"title":"新组"})");
    send(10, TagOf("Green Acres"), R"({"title":"Farm 2","userName":"f","password":"x"})");
    send(11, TagOf("Dragon Realm"), R"({"title":"Farm"})");
    // Op 5 with tag 0 added 新组 at the end, op 10 renamed Green Acres to Farm 2, and op 11 moved
    // Dragon Realm under Farm, after Farm 2. This leaves 最近添加帐号 empty.
    EXPECT_EQ(Shown(), (Titles{"最近添加帐号", "未分组帐号", "三国", "赵云 主号", "小号", "Farm",
                               "Farm 2", "Dragon Realm", "新组"}));
    send(8, TagOf("小号"), "{}");
    // The nine rows above drop to eight, so op 8 took 小号's row away.
    EXPECT_EQ(Panel().AccountList().GetCount(), 8);
}

TEST_F(AccountFolderPanelTest, FourRowLayoutsWithTheirSubControls) {
    struct Case {
        FolderElementKind kind;
        const char* className;
        std::vector<const char*> tools;
    };
    const std::vector<Case> cases = {
        {FolderElementKind::AccountGroup,
         "AccountGroupElement",
         {"addGroup", "editGroup", "deleteGroup"}},
        {FolderElementKind::Account, "AccountElement", {"editItem", "moveItem", "deleteItem"}},
        {FolderElementKind::FavoritesGroup, "FavoritesGroupElement", {"editGroup", "deleteGroup"}},
        {FolderElementKind::Favorites, "FavoritesElement", {"deleteItem"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        // The builder's rows are owned here and never join the panel's list, so all four kinds can
        // be checked without a model.
        std::unique_ptr<CFolderElement> row = Panel().Builder().Make(c.kind);
        EXPECT_EQ(row->GetClass(), c.className);
        for (const char* sub : {"icon", "title", "tool"})
            EXPECT_NE(UI::WindowImplBase::FindSubControl(row.get(), sub), nullptr) << sub;
        for (const char* tool : c.tools)
            EXPECT_NE(UI::WindowImplBase::FindSubControl(row.get(), tool), nullptr) << tool;
        row->UpdateData(*Platform::ParseJson(R"({"title":"T"})"));
        EXPECT_EQ(UI::WindowImplBase::FindSubControl(row.get(), "title")->GetText(), "T");
        // A title that is not a string clears the label rather than keeping the earlier "T".
        row->UpdateData(*Platform::ParseJson(R"({"title":5})"));  // not a string: no title
        EXPECT_EQ(UI::WindowImplBase::FindSubControl(row.get(), "title")->GetText(), "");
    }
    // The builder callback gives nullptr for "Label".
    EXPECT_EQ(AccountsBuilderCallBack("Label"), nullptr);
}

TEST_F(AccountFolderPanelTest, GroupClickCollapsesAndExpands) {
    CFolderElement* group = Panel().Element(TagOf("三国"));
    ASSERT_NE(group, nullptr);
    auto* icon = dynamic_cast<UI::Icon*>(UI::WindowImplBase::FindSubControl(group, "icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetIconFile(), kGroupExpandedImage);

    // kItemClick on a group row toggles it: its two accounts are hidden and the icon switches to
    // the collapsed image.
    frame_->SendNotify(group, UI::NotifyType::kItemClick);
    EXPECT_EQ(Shown(), (Titles{"最近添加帐号", "Dragon Realm", "未分组帐号", "三国", "Farm",
                               "Green Acres"}));
    EXPECT_EQ(icon->GetIconFile(), kGroupCollapsedImage);
    // A new account of a collapsed group stays hidden; the group keeps its state.
    Model().Apply(Accounts::Operation::MoveAccount, TagOf("Green Acres"),
                  *Platform::ParseJson(R"({"title":"三国"})"));
    EXPECT_EQ(Shown(), (Titles{"最近添加帐号", "Dragon Realm", "未分组帐号", "三国", "Farm"}));

    frame_->SendNotify(group, UI::NotifyType::kItemClick);
    // Expanded again, all eight rows show, with Green Acres now under 三国.
    EXPECT_EQ(Shown().size(), 8u);
    EXPECT_EQ(icon->GetIconFile(), kGroupExpandedImage);
}

TEST_F(AccountFolderPanelTest, SearchFiltersAsTheUserTypes) {
    struct Case {
        const char* query;
        Titles shown;
    };
    const std::vector<Case> cases = {
        {"", {"最近添加帐号", "Dragon Realm", "未分组帐号", "三国", "Farm", "Green Acres"}},
        {"dragon", {"最近添加帐号", "Dragon Realm"}},       // title, other case
        {"ARCHER", {"三国", "小号"}},                       // user name
        {"sanguo.example", {"三国", "赵云 主号", "小号"}},  // address, either case
        {"赵云", {"三国", "赵云 主号"}},                    // Chinese title
        {"三国", {"三国", "赵云 主号", "小号"}},            // group title: its accounts
        {"  farm  ", {"Farm", "Green Acres"}},              // blanks around it
        {"p2", {}},                                         // passwords are not searched
        {"nothing like it", {}},
    };
    auto& edit = frame_->RequireControl<UI::Edit>("accountFolderSearchEdit");
    // A collapsed group still shows what the search found in it.
    frame_->SendNotify(Panel().Element(TagOf("三国")), UI::NotifyType::kItemClick);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        edit.SetText(c.query);
        // The filter runs on the text-changed notification, so it is sent after SetText, as typing
        // would send it.
        frame_->SendNotify(&edit, UI::NotifyType::kTextChanged);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(AccountFolderPanelTest, DefaultGroupsRefuseEditAndDelete) {
    const std::string before = Platform::CompactJson(Model().Tree());
    struct Case {
        const char* group;
        const char* tool;
        const char* text;
    };
    for (const Case& c :
         {Case{"最近添加帐号", "editGroup", AccountFolderPanel::kGroupNoEditText},
          Case{"未分组帐号", "editGroup", AccountFolderPanel::kGroupNoEditText},
          Case{"最近添加帐号", "deleteGroup", AccountFolderPanel::kGroupNoDeleteText},
          Case{"未分组帐号", "deleteGroup", AccountFolderPanel::kGroupNoDeleteText}}) {
        SCOPED_TRACE(std::string(c.group) + " " + c.tool);
        notices_.clear();
        // For the two default groups, edit and delete only post a notice. confirm is never called,
        // which the empty asked_ below checks.
        ClickTool(c.group, c.tool);
        EXPECT_EQ(notices_, std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(Platform::CompactJson(Model().Tree()), before);
    // The notice texts carry colour markup, so they are pinned exactly.
    EXPECT_EQ(std::string(AccountFolderPanel::kGroupNoEditText),
              "<c #666666>该账号组不需要编辑</c>");
    EXPECT_EQ(std::string(AccountFolderPanel::kGroupNoDeleteText),
              "<c #666666>该账号组不能删除</c>");
}

TEST_F(AccountFolderPanelTest, DeleteAsksFirstAndGroupAccountsMove) {
    const std::string before = Platform::CompactJson(Model().Tree());
    // Both deletes ask first, and a "no" leaves the model exactly as it was, compared through its
    // compact JSON.
    answer_ = false;
    ClickTool("三国", "deleteGroup");
    ClickTool("Green Acres", "deleteItem");
    EXPECT_EQ(asked_, (std::vector<std::string>{AccountFolderPanel::kDeleteGroupText,
                                                AccountFolderPanel::kDeleteAccountText}));
    EXPECT_EQ(Platform::CompactJson(Model().Tree()), before);

    answer_ = true;
    ClickTool("三国", "deleteGroup");
    // Deleting a group does not delete its accounts: both land in 未分组帐号 and are shown under it.
    EXPECT_EQ(Model().FindGroup("三国"), nullptr);
    EXPECT_EQ(Shown(), (Titles{"最近添加帐号", "Dragon Realm", "未分组帐号", "赵云 主号", "小号",
                               "Farm", "Green Acres"}));
    EXPECT_EQ(Model().Find(TagOf("小号"))->title, "未分组帐号");
    ClickTool("Green Acres", "deleteItem");
    EXPECT_EQ(Model().Find(TagOf("Farm")) != nullptr, true);
    // Deleting Green Acres keeps its group Farm, which is now the last row.
    EXPECT_EQ(Shown().back(), "Farm");
}

TEST_F(AccountFolderPanelTest, DeleteConfirmationIsAMessageBox) {
    // The default question: a real modal message box, answered by a click.
    folder_.reset();
    folder_ = std::make_unique<AccountFolder>(*frame_, File());
    folder_->Install();
    std::string text;
    // The handler is registered before RunTool because the box opens during that call; pressing
    // okBtn2 answers yes.
    Testing::WhenShown("MyMessageBox", [&](UI::WindowImplBase& w) {
        text = w.RequireControl("text").GetText();
        w.RequireControl("okBtn2").Activate();
    });
    Panel().RunTool("deleteItem", TagOf("Green Acres"));
    EXPECT_EQ(text, AccountFolderPanel::kDeleteAccountText);
    EXPECT_EQ(Shown().back(), "Farm");
}

TEST_F(AccountFolderPanelTest, EditAndMoveDialogsChangeTheModel) {
    // The edit dialog starts with the record's values.
    Testing::WhenShown("EditAccount", [](UI::WindowImplBase& w) {
        EXPECT_EQ(w.RequireControl("edit_username").GetText(), "farmer");
        EXPECT_EQ(w.RequireControl("edit_password").GetText(), "p4");
        w.RequireControl("edit_nickname").SetText("Green Acres 2");
        w.RequireControl("okBtn").Activate();
    });
    ClickTool("Green Acres", "editItem");
    // The model holds the edit once the dialog has gone: the renamed entry keeps its user name.
    ASSERT_TRUE(RunUntil([&] { return Testing::FindVisibleWindow("EditAccount") == nullptr; }));
    EXPECT_EQ(Model().Find(TagOf("Green Acres 2"))->record["userName"], "farmer");

    Testing::WhenShown("AddAccountGroup", [](UI::WindowImplBase& w) {
        w.RequireControl("add_nickname").SetText("新的组");
        w.RequireControl("okBtn").Activate();
    });
    // addGroup is triggered from Farm's row, but the check below only looks for the new group by
    // its title.
    ClickTool("Farm", "addGroup");
    EXPECT_NE(Model().FindGroup("新的组"), nullptr);

    ClickTool("Dragon Realm", "moveItem");
    UI::WindowImplBase* move = Testing::FindVisibleWindow("MoveAccount");
    ASSERT_NE(move, nullptr);
    auto& rows = move->RequireControl<UI::List>("mainList");
    // Four groups are offered: 未分组帐号, 三国, Farm and 新的组. Row 3 is therefore 新的组, and clicking it
    // moves Dragon Realm there at once.
    ASSERT_EQ(rows.GetCount(), 4);  // all groups but "最近添加帐号"
    move->SendNotify(rows.GetItemAt(3), UI::NotifyType::kItemClick);
    EXPECT_EQ(Model().Find(TagOf("Dragon Realm"))->title, "新的组");
    EXPECT_TRUE(RunUntil([&] { return Testing::FindVisibleWindow("MoveAccount") == nullptr; }));
}

TEST_F(AccountFolderPanelTest, ActivatingAnAccountOpensItWithItsCredentials) {
    // A group is activated as well as an account.
    frame_->SendNotify(Panel().Element(TagOf("Dragon Realm")), UI::NotifyType::kItemActivate);
    frame_->SendNotify(Panel().Element(TagOf("三国")), UI::NotifyType::kItemActivate);
    ASSERT_TRUE(RunUntil([&] { return !opened_.empty(); }));
    // After the first record arrives the loop runs a little longer, so a record from the group
    // would also have arrived; exactly one proves the group opened nothing.
    Testing::RunFor(50);
    ASSERT_EQ(opened_.size(), 1u);  // a group opens nothing
    EXPECT_EQ(opened_[0]["url"], "http://dragon.example/login");
    EXPECT_EQ(opened_[0]["userName"], "knight01");
    EXPECT_EQ(opened_[0]["password"], "p1");
    EXPECT_EQ(opened_[0]["pageUserId"], "u");
    EXPECT_EQ(opened_[0]["pagePasswordId"], "p");
}

TEST_F(AccountFolderPanelTest, ShowingThePanelAndTheViewOptions) {
    auto& box = frame_->RequireControl<UI::Option>("btnAccountBox");
    auto& layout = frame_->RequireControl("accountFolderLayout");
    auto& switch2 = frame_->RequireControl<UI::TabLayout>("accountFolderSwitch2");
    // Page 1 of accountFolderSwitch2 is chosen first, so the reset to page 0 on opening can be
    // seen.
    Panel().SwitchAccountFolderPage(false);
    EXPECT_EQ(switch2.GetCurSel(), 1);

    box.Activate();  // the user's click
    EXPECT_TRUE(layout.IsOwnVisible());
    EXPECT_EQ(switch2.GetCurSel(), 0);  // opening always shows the accounts
    EXPECT_EQ(frame_->RequireControl<UI::TabLayout>("accountFolderSwitch1").GetCurSel(), 0);
    // Opening the panel also puts the keyboard focus in the search box.
    EXPECT_EQ(frame_->GetFocus(), frame_->FindControl("accountFolderSearchEdit"));

    // Signed out, the roaming view is empty and the login prompt says why.
    auto& prompt = frame_->RequireControl("accountFolderLoginPrompt");
    frame_->RequireControl<UI::Option>("accountFolderDisplayWander").Activate();
    // While signed out, the roaming view has no rows and shows the login prompt.
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(prompt.IsOwnVisible());
    frame_->RequireControl<UI::Option>("accountFolderDisplayLocal").Activate();
    EXPECT_EQ(Shown(), kAll);
    frame_->SendNotify(frame_->FindControl("accountFolderClosePromptBtn"), UI::NotifyType::kClick);
    EXPECT_FALSE(prompt.IsOwnVisible());

    // The close button hides the panel and unselects its toolbar option, so the next click opens
    // it again.
    frame_->SendNotify(frame_->FindControl("accountFolderCloseBtn"), UI::NotifyType::kClick);
    EXPECT_FALSE(layout.IsOwnVisible());
    EXPECT_FALSE(box.IsSelected());
}

// Two accounts of one site are told apart by the user name beside the title.
TEST_F(AccountFolderPanelTest, AccountRowsShowTheUserName) {
    auto userName = [&](const char* title) {
        return UI::WindowImplBase::FindSubControl(Panel().Element(TagOf(title)), "userName")
            ->GetText();
    };
    EXPECT_EQ(userName("赵云 主号"), "zhaoyun");
    EXPECT_EQ(userName("小号"), "Archer");
    // Group rows have no userName sub-control at all, rather than an empty one.
    EXPECT_EQ(UI::WindowImplBase::FindSubControl(Panel().Element(TagOf("三国")), "userName"),
              nullptr);
    // An edit carrying only userName updates that label on the row that is already shown.
    Model().Apply(Accounts::Operation::EditAccount, TagOf("小号"),
                  *Platform::ParseJson(R"({"userName":"Bowman"})"));
    EXPECT_EQ(userName("小号"), "Bowman");
}

// Signed in, the roaming view shows what the service holds and the local view
// the whole local copy, with what the service has not got yet.
TEST_F(AccountFolderPanelTest, SignedInTheTwoViewsDiffer) {
    // The roaming view shows entries that carry a service id (accountGroupId or accountChildId):
    // 最近添加帐号, 三国 and 赵云 主号. 小号 and Farm have no id, so they appear only in the local view.
    Model().RebuildAccountList(*Platform::ParseJson(R"({"accountGroups":[
      {"title":"最近添加帐号","accountGroupId":1},
      {"title":"三国","accountGroupId":7,"children":[
         {"title":"赵云 主号","accountChildId":70},{"title":"小号"}]},
      {"title":"Farm","children":[{"title":"Green Acres"}]}]})"));
    // The login reaches the frame as CD_LOGIN_SUCCESS copy-data, sent through
    // Testing::FromOtherThread; IsLoggedIn is checked once that call returns.
    Testing::FromOtherThread([&] {
        return Platform::SendCopyData(frame_->GetHwnd(), Protocol::CD_LOGIN_SUCCESS, 0,
                                      R"({"userId":5,"userName":"u"})");
    });
    ASSERT_TRUE(frame_->IsLoggedIn());
    frame_->RequireControl<UI::Option>("btnAccountBox").Activate();  // the user's click
    frame_->RequireControl<UI::Option>("accountFolderDisplayWander").Activate();
    EXPECT_EQ(Shown(), (Titles{"最近添加帐号", "三国", "赵云 主号"}));
    frame_->RequireControl<UI::Option>("accountFolderDisplayLocal").Activate();
    EXPECT_EQ(Shown(),
              (Titles{"最近添加帐号", "三国", "赵云 主号", "小号", "Farm", "Green Acres"}));
}

TEST_F(AccountFolderPanelTest, SiteIconsFromTheIconStore) {
    // The page icon step keeps a site's root icon under the SHA-1 of its address.
    const std::filesystem::path icons = File().parent_path() / "icon";
    std::filesystem::create_directories(icons);
    auto stored = [&](const char* iconAddress) {
        // The file name is the hex SHA-1 of the full icon address, so each stored icon is found
        // only under its own address. g_autofree frees the digest string at the end of the lambda.
        g_autofree char* sha = g_compute_checksum_for_string(G_CHECKSUM_SHA1, iconAddress, -1);
        const auto file = icons / (std::string(sha) + ".ico");
        // A real .ico from the skin is copied in, so every stored name points to a file that
        // exists.
        std::filesystem::copy_file(LUMOBA_SOURCE_DIR "/skin/MAIN_ICON.ico", file,
                                   std::filesystem::copy_options::overwrite_existing);
        return file.string();
    };
    const std::string dragon = stored("http://dragon.example/favicon.ico");
    const std::string port = stored("https://a.example:8443/favicon.ico");
    const std::string bare = stored("http://game.example/favicon.ico");
    struct Case {
        const char* url;
        std::string expected;
    };
    for (const Case& c : {Case{"http://dragon.example/login?x=1", dragon},
                          Case{"https://a.example:8443/play", port},
                          Case{"game.example/play", bare}, Case{"http://other.example/", ""},
                          Case{"ftp://dragon.example/", ""}, Case{"", ""}, Case{"http://", ""}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SiteIconFile(icons, c.url), c.expected);
    }
    // Rows show the stored icon, others the default one.
    Model().RebuildAccountList(*Platform::ParseJson(kTree));
    auto icon = [&](const char* title) {
        return dynamic_cast<UI::Icon*>(
                   UI::WindowImplBase::FindSubControl(Panel().Element(TagOf(title)), "icon"))
            ->GetIconFile();
    };
    EXPECT_EQ(icon("Dragon Realm"), dragon);
    EXPECT_EQ(icon("Green Acres"), "");
    // SetUp removes only accounts.xml, so the icon folder is removed here to keep other tests from
    // seeing these icons.
    std::filesystem::remove_all(icons);
}

TEST_F(AccountFolderPanelTest, Screenshot) {
    const char* out = g_getenv("LUMOBA_PANEL_SCREENSHOT");
    // Runs only when the variable names a PNG path, so ordinary runs skip it without failing.
    if (!out) GTEST_SKIP() << "set LUMOBA_PANEL_SCREENSHOT to a PNG path";
    frame_->CenterWindow();
    frame_->ShowWindow();
    frame_->RequireControl<UI::Option>("btnAccountBox").Activate();
    frame_->SendNotify(Panel().Element(TagOf("Farm")), UI::NotifyType::kItemClick);
    // The loop runs for 800 ms so the panel, with Farm collapsed, is drawn before the window is
    // captured.
    Testing::RunFor(800);
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(frame_->GetGtkWindow()));
    // The whole GdkWindow is copied into a new pixbuf, which is saved as PNG and then released.
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(gdk_pixbuf_save(shot, out, "png", nullptr, nullptr));
    g_object_unref(shot);
}

}  // namespace
}  // namespace Lumoba::Frame
