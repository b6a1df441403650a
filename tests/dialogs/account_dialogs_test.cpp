// The account dialogs: what each sends to its owner window (copy-data 1033,
// dwData and JSON), what it refuses to send, and how the move list closes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/account_change_request.h"
#include "dialogs/c_add_favorite.h"
#include "dialogs/c_add_group.h"
#include "dialogs/c_edit_account.h"
#include "dialogs/c_move_account.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "ui/combo.h"
#include "ui/list.h"

using namespace Lumoba;

namespace {

struct Sent {
    std::uint64_t dwData;
    std::string json;
    bool operator==(const Sent&) const = default;
};

void PrintTo(const Sent& s, std::ostream* os) { *os << s.dwData << " " << s.json; }

class AccountDialogsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }
    void SetUp() override {
        owner_ = Platform::CreateMessageWindow([this](Platform::HWND, Platform::UINT msg,
                                                      Platform::WPARAM code,
                                                      Platform::LPARAM l) -> Platform::LRESULT {
            if (msg != Platform::WM_COPYDATA || code != Protocol::CD_ACCOUNT_CHANGE) return 0;
            const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(l);
            sent_.push_back(
                {cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData)});
            return 0;
        });
    }
    void TearDown() override { Platform::DestroyMessageWindow(owner_); }

    Platform::HWND owner_ = 0;
    std::vector<Sent> sent_;
};

// A dialog's fields are filled and one control acts; `act` returns after it.
struct DialogCase {
    const char* label;
    std::function<std::unique_ptr<UI::WindowImplBase>(Platform::HWND)> make;
    std::vector<std::pair<const char*, const char*>> fields;
    // The control that acts: a button is clicked, an edit gets Enter.
    const char* actor;
    std::vector<Sent> expected;
};

std::unique_ptr<UI::WindowImplBase> AddGroup(Platform::HWND owner) {
    return std::make_unique<Dialog::CAddGroup>(nullptr, owner);
}
std::unique_ptr<UI::WindowImplBase> EditGroup(Platform::HWND owner) {
    return std::make_unique<Dialog::CEditAccount>(nullptr, owner, 3, Dialog::EditTarget::Group,
                                                  Dialog::EditValues{"旧组", "", ""});
}
std::unique_ptr<UI::WindowImplBase> EditAccount(Platform::HWND owner) {
    return std::make_unique<Dialog::CEditAccount>(nullptr, owner, 12, Dialog::EditTarget::Account,
                                                  Dialog::EditValues{"主号", "knight", "pw"});
}

TEST_F(AccountDialogsTest, ConfirmSendsTheRequestAndEmptyFieldsSendNothing) {
    // Closing a dialog whose field has the focus never hands GTK a freed entry.
    int complaints = 0;
    const char* domains[] = {"Gtk", "GLib-GObject", "Gdk"};
    std::vector<guint> handlers;
    for (const char* domain : domains)
        handlers.push_back(g_log_set_handler(
            domain, G_LOG_LEVEL_CRITICAL,
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer n) { ++*static_cast<int*>(n); },
            &complaints));
    const std::vector<DialogCase> cases = {
        {"add: ok", AddGroup, {{"add_nickname", "新组"}}, "okBtn", {{5, R"({"title":"新组"})"}}},
        {"add: enter",
         AddGroup,
         {{"add_nickname", "A \"q\""}},
         "add_nickname",
         {{5, R"({"title":"A \"q\""})"}}},
        {"add: empty", AddGroup, {{"add_nickname", ""}}, "add_nickname", {}},
        {"add: cancel", AddGroup, {{"add_nickname", "x"}}, "cancelBtn", {}},
        {"add: close", AddGroup, {{"add_nickname", "x"}}, "closeBtn", {}},
        {"rename group",
         EditGroup,
         {{"edit_nickname", "新名"}},
         "okBtn",
         {{(3 << 8) | 9, R"({"title":"新名"})"}}},
        {"rename group: empty", EditGroup, {{"edit_nickname", ""}}, "okBtn", {}},
        {"edit account",
         EditAccount,
         {{"edit_password", "new"}},
         "edit_username",
         {{(12 << 8) | 10, R"({"password":"new","title":"主号","userName":"knight"})"}}},
        {"edit account: empty password", EditAccount, {{"edit_password", ""}}, "okBtn", {}},
        {"edit account: empty user", EditAccount, {{"edit_username", ""}}, "okBtn", {}},
        {"edit account: cancel", EditAccount, {{"edit_password", "new"}}, "cancelBtn", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sent_.clear();
        std::unique_ptr<UI::WindowImplBase> dlg = c.make(owner_);
        int code = -1;
        Testing::WhenShown(dlg->GetWindowClassName(), [&](UI::WindowImplBase& w) {
            for (auto [name, text] : c.fields) w.RequireControl(name).SetText(text);
            UI::Control& actor = w.RequireControl(c.actor);
            if (std::string(c.actor).find("Btn") != std::string::npos)
                actor.Activate();
            else
                w.SendNotify(&actor, UI::NotifyType::kReturn);
            // A refused confirmation leaves the dialog open: close it.
            if (c.expected.empty()) w.Close(7);
        });
        dlg->CenterWindow();
        code = dlg->ShowModal();
        EXPECT_EQ(sent_, c.expected);
        EXPECT_EQ(code == 1, !c.expected.empty());
    }
    for (std::size_t i = 0; i < handlers.size(); ++i) g_log_remove_handler(domains[i], handlers[i]);
    EXPECT_EQ(complaints, 0);
}

TEST_F(AccountDialogsTest, EditStartsWithTheRecordsValues) {
    Dialog::CEditAccount dlg(nullptr, owner_, 12, Dialog::EditTarget::Account,
                             {"主号", "knight", "pw"});
    dlg.SendNotify(dlg.GetRoot(), UI::NotifyType::kWindowInit);
    EXPECT_EQ(dlg.RequireControl("edit_nickname").GetText(), "主号");
    EXPECT_EQ(dlg.RequireControl("edit_username").GetText(), "knight");
    EXPECT_EQ(dlg.RequireControl("edit_password").GetText(), "pw");
    Dialog::CEditAccount group(nullptr, owner_, 3, Dialog::EditTarget::Group, {"旧组", "", ""});
    EXPECT_EQ(group.FindControl("edit_username"), nullptr);  // the group layout has no user field
}

TEST_F(AccountDialogsTest, MoveListOffersGroupsButRecentAndSendsTheChoice) {
    Dialog::CMoveAccount::Open(nullptr, owner_, 4, {"最近添加帐号", "未分组帐号", "三国"});
    UI::WindowImplBase* move = Testing::FindVisibleWindow("MoveAccount");
    ASSERT_NE(move, nullptr);
    auto& list = move->RequireControl<UI::List>("mainList");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItemAt(0)->GetFixedHeight(), 25);
    EXPECT_EQ(list.GetItemAt(1)->GetUserData(), "三国");
    move->SendNotify(list.GetItemAt(1), UI::NotifyType::kItemClick);
    EXPECT_EQ(sent_, (std::vector<Sent>{{(4 << 8) | 11, R"({"title":"三国"})"}}));
    EXPECT_TRUE(Testing::RunUntil([] { return !Testing::FindVisibleWindow("MoveAccount"); }));
}

// The list's window is as tall as its rows (a 28 px title, 25 px rows, a 1 px
// border above and below), up to the layout's 220 px; more rows scroll.
TEST_F(AccountDialogsTest, MoveListWindowFitsItsRows) {
    struct Case {
        int groups;
        int height;
    };
    for (const Case c : {Case{1, 30 + 25}, Case{3, 30 + 3 * 25}, Case{12, 220}}) {
        std::vector<std::string> groups;
        for (int i = 0; i < c.groups; ++i) groups.push_back("组" + std::to_string(i));
        auto* move = Dialog::CMoveAccount::Open(nullptr, owner_, 4, groups, {40, 40});
        const auto shown = Testing::ShownWindowSize(*move, {180, c.height});
        ASSERT_TRUE(shown.has_value()) << c.groups;
        EXPECT_EQ(shown->cx, 180) << c.groups;
        EXPECT_EQ(shown->cy, c.height) << c.groups;
        move->Close(0);
        ASSERT_TRUE(Testing::RunUntil([] { return !Testing::FindVisibleWindow("MoveAccount"); }));
    }
}

TEST_F(AccountDialogsTest, MoveListClosesAWhileAfterLosingTheFocus) {
    auto* move = Dialog::CMoveAccount::Open(nullptr, owner_, 4, {"未分组帐号"});
    Testing::RunFor(200);
    move->OnKillFocus();
    Testing::RunFor(1000);
    EXPECT_NE(Testing::FindVisibleWindow("MoveAccount"), nullptr);  // not at once
    EXPECT_TRUE(Testing::RunUntil([] { return !Testing::FindVisibleWindow("MoveAccount"); }, 6000));
    EXPECT_TRUE(sent_.empty());
}

TEST(AccountChangeCodeTest, TagAboveTheOperation) {
    EXPECT_EQ(Dialog::AccountChangeCode(5, 0), 5u);
    EXPECT_EQ(Dialog::AccountChangeCode(11, 300), (300u << 8) | 11u);
    EXPECT_FALSE(Dialog::SendAccountChange(0, 5, 0, Json::Value(Json::objectValue)));
}

}  // namespace

namespace {

// The add-to-favourites prompt: it starts with the page's title and the first
// group, and closes with the choice only for a name that is not blank.
TEST(AddFavoritePrompt, ConfirmsANameAndAGroup) {
    gtk_init(nullptr, nullptr);
    UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    struct Case {
        const char* label;
        const char* name;  // nullptr: left as it starts
        int group;
        const char* actor;
        int code;
        const char* chosenName;
        int chosenGroup;
    };
    const Case cases[] = {
        {"ok as it starts", nullptr, -1, "okBtn", 1, "我的游戏", 0},
        {"enter with a group", "Dragon", 1, "fav_name", 1, "Dragon", 1},
        {"blank name", "   ", -1, "okBtn", 7, "", 0},
        {"cancel", "x", -1, "cancelBtn", 2, "", 0},
        {"close", "x", -1, "closeBtn", 2, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Dialog::CAddFavorite dlg(nullptr, "我的游戏", "http://g.example/", {"未分组网页", "Games"});
        Testing::WhenShown("AddFavorite", [&](UI::WindowImplBase& w) {
            EXPECT_EQ(w.RequireControl("fav_url").GetText(), "http://g.example/");
            auto& combo = w.RequireControl<UI::Combo>("fav_group");
            EXPECT_EQ(combo.GetCount(), 2);
            EXPECT_EQ(combo.GetCurSel(), 0);
            if (c.name) w.RequireControl("fav_name").SetText(c.name);
            if (c.group >= 0) combo.SelectItem(c.group);
            UI::Control& actor = w.RequireControl(c.actor);
            if (std::string(c.actor).find("Btn") != std::string::npos)
                actor.Activate();
            else
                w.SendNotify(&actor, UI::NotifyType::kReturn);
            if (c.code == 7) w.Close(7);  // a refused confirmation leaves it open
        });
        dlg.CenterWindow();
        EXPECT_EQ(dlg.ShowModal(), c.code);
        EXPECT_EQ(dlg.Result().name, c.chosenName);
        EXPECT_EQ(dlg.Result().group, c.chosenGroup);
    }
}

}  // namespace
