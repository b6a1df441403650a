// The sign-in dialog driven as a user would, with a stand-in for the main window
// that records the requests and answers them as the hidden sign-in browser does.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/c_comb_element.h"
#include "dialogs/c_login_in_dlg.h"
#include "dialogs/sign_in_rules.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/dialogs/dialog_driving.h"
#include "tests/dialogs/fake_frame.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "tests/support/xdg_folders.h"
#include "ui/edit.h"
#include "ui/list.h"
#include "ui/option.h"

using namespace Lumoba;
using Dialog::CLoginInDlg;
using Platform::HWND;
using Platform::LPARAM;
using Platform::LRESULT;
using Platform::UINT;
using Platform::WPARAM;
using Testing::Click;
using Testing::FakeFrame;
using Testing::RunUntil;
using Testing::WhenShown;
namespace P = Protocol;

namespace {

// Each test here opens the one dialog, so the state it keeps between tests is reset here and torn
// down before the base fixture checks for critical messages.
class LoginDialogTest : public Testing::SignInDialogTest {
  protected:
    void SetUp() override {
        SignInDialogTest::SetUp();
        // The pending-login map outlives any dialog, and a pending account takes precedence over
        // the stored pairs (see PendingAccountWinsOverStoredPairs), so a name left by an earlier
        // test would prefill this one.
        CLoginInDlg::PendingLogins().clear();
    }
    void TearDown() override {
        // The dialog's deferred delete writes users.xml, so it has to run before the base TearDown
        // removes the temporary XDG folders and stops counting critical messages. That is why this
        // waits for the instance to go and then runs the loop a further 50 ms.
        if (auto* dlg = CLoginInDlg::Instance()) dlg->Close(0);
        RunUntil([] { return CLoginInDlg::Instance() == nullptr; });
        Testing::RunFor(50);  // a deferred delete
        SignInDialogTest::TearDown();
    }

    std::filesystem::path UsersFile() const { return File("users.xml"); }

    // Writes users.xml with these saved accounts and pairs.
    void WriteUsers(const std::vector<std::pair<std::string, std::string>>& saved,
                    std::pair<std::string, std::string> autoPair = {},
                    std::pair<std::string, std::string> lastPair = {}) {
        // The manager is bound to the test's users.xml; nothing here saves explicitly, so it is up
        // to the manager to write these values to that file.
        Utils::CUsersPropertyTreeMgr users(UsersFile());
        for (const auto& [name, password] : saved) users.Table()[name] = password;
        users.autoLoginUserName = autoPair.first;
        users.autoLoginPassword = autoPair.second;
        users.lastLoginUserName = lastPair.first;
        users.lastLoginPassword = lastPair.second;
    }

    // GetOrCreate hands back the dialog that is already open, if any. Tests pass a short timeout
    // such as 100 ms to reach the time-out path quickly. The wait for IsLoginReady keeps tests
    // from touching controls before the window has built them; it is a non-fatal check, so the
    // dialog is returned even if that wait gives up.
    CLoginInDlg& Open(unsigned timeoutMs = Dialog::kLoginResultTimeoutMs) {
        Dialog::LoginDlgSetup setup;
        setup.ownerHwnd = frame_.hwnd;
        setup.usersFile = UsersFile();
        setup.resultTimeoutMs = timeoutMs;
        CLoginInDlg& dlg = CLoginInDlg::GetOrCreate(setup);
        EXPECT_TRUE(RunUntil([] { return CLoginInDlg::IsLoginReady(); }));
        return dlg;
    }

    static std::string Text(CLoginInDlg& dlg, const char* name) {
        return dlg.RequireControl(name).GetText();
    }
    static void Type(CLoginInDlg& dlg, const std::string& account, const std::string& password) {
        dlg.RequireControl<UI::Edit>("accountEdit").SetText(account);
        dlg.RequireControl<UI::Edit>("passwordEdit").SetText(password);
    }
    static bool Ticked(CLoginInDlg& dlg, const char* name) {
        return dlg.RequireControl<UI::Option>(name).IsSelected();
    }
    // Lists the account names in the drop-down's row order, read through each row's CCombElement
    // rather than its text.
    static std::vector<std::string> Rows(CLoginInDlg& dlg) {
        std::vector<std::string> rows;
        auto& list = dlg.RequireControl<UI::List>("accountCombo");
        for (int i = 0; i < list.GetCount(); ++i)
            rows.push_back(static_cast<Dialog::CCombElement*>(list.GetItemAt(i))->GetAccount());
        return rows;
    }
    // Clicks a button and answers the message box it brings up with `answer`;
    // returns the box's text ("" when no box came).
    static std::string ClickExpectingBox(CLoginInDlg& dlg, const char* button,
                                         const char* answer = "okBtn") {
        // The handler is registered before the click so that it is already in place when the box
        // appears. If no box comes, RunUntil gives up and the empty string is returned.
        std::string shown;
        WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
            shown = box.FindControl("text")->GetText();
            Click(box, answer);
        });
        Click(dlg, button);
        RunUntil([&] { return !shown.empty(); });
        return shown;
    }
};

// The account is checked first and the password only when the account passes, so each case reports
// at most one message. The cases bound the account at 6–12 and the password at 6–20. For example,
// "abcde" (5) and "abcdefghijklm" (13) are refused while "abcdefghijkl" (12) passes. Likewise
// "12345" and a 21-digit password fail while 20 digits pass.
TEST(LoginRules, LengthsAndMessages) {
    struct Case {
        const char* account;
        const char* password;
        const char* message;  // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {"", "secret1", "请输入账号信息"},
        {"abcde", "secret1", "账号长度错误， 请重新输入"},
        {"abcdefghijklm", "secret1", "账号长度错误， 请重新输入"},
        {"abcdef", "", "请输入账号密码"},
        {"abcdef", "12345", "密码长度错误， 请重新输入"},
        {"abcdef", "123456789012345678901", "密码长度错误， 请重新输入"},
        {"abcdef", "123456", nullptr},
        {"abcdefghijkl", "1234567890123456", nullptr},
        // Every password that registration takes (up to 20) signs in.
        {"abcdef", "12345678901234567", nullptr},
        {"abcdef", "12345678901234567890", nullptr},
        {"玩家一二三四", "密码一二三四", nullptr},  // characters, not bytes
    };
    // The last case is six CJK characters, 18 bytes in UTF-8, which would fail the 12 limit if
    // bytes were counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " / " + c.password);
        auto problem = Dialog::LoginAccountProblem(c.account);
        if (!problem) problem = Dialog::LoginPasswordProblem(c.password);
        if (c.message) {
            ASSERT_TRUE(problem.has_value());
            EXPECT_EQ(*problem, c.message);
        } else {
            // Google Test evaluates the streamed text only when the expectation fails, which is
            // exactly when the optional holds a message.
            EXPECT_FALSE(problem.has_value()) << *problem;
        }
    }
}

// The box shows the rule's message wrapped in the dialog's grey colour markup. The button stays
// enabled because a refused input never starts a request.
TEST_F(LoginDialogTest, RefusedInputShowsMessageAndSendsNothing) {
    CLoginInDlg& dlg = Open();
    Type(dlg, "abcde", "secret1");
    EXPECT_EQ(ClickExpectingBox(dlg, "loginBtn"), "<c #666666>账号长度错误， 请重新输入</c>");
    Type(dlg, "abcdef", "12345");
    EXPECT_EQ(ClickExpectingBox(dlg, "loginBtn"), "<c #666666>密码长度错误， 请重新输入</c>");
    EXPECT_TRUE(frame_.copies.empty());
    EXPECT_TRUE(dlg.RequireControl("loginBtn").IsEnabled());
}

// frame_.ack is left empty here, so the request stays unanswered and the dialog remains waiting
// for every check below.
TEST_F(LoginDialogTest, RequestCarriesAccountPasswordAndDialogWindow) {
    CLoginInDlg& dlg = Open();
    Type(dlg, "player_1", "secret1");
    Click(dlg, "loginBtn");
    ASSERT_EQ(frame_.copies.size(), 1u);
    // The request travels as WM_COPYDATA with this code and a JSON body. Its "hwnd" names the
    // dialog's own window, which is where the sign-in browser's answer is sent back.
    EXPECT_EQ(frame_.copies[0].code, P::CD_RELAY_LOGGED_OUT);
    const auto json = Platform::ParseJson(frame_.copies[0].text);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["userName"].asString(), "player_1");
    EXPECT_EQ((*json)["password"].asString(), "secret1");
    EXPECT_EQ((*json)["hwnd"].asUInt64(), dlg.GetHwnd());
    EXPECT_FALSE(dlg.RequireControl("loginBtn").IsEnabled());
    EXPECT_EQ(CLoginInDlg::PendingLogins().count("player_1"), 1u);
    // Enter while the request waits sends no second one.
    dlg.SendNotify(&dlg.RequireControl("passwordEdit"), UI::NotifyType::kReturn);
    EXPECT_EQ(frame_.copies.size(), 1u);
    // Typing gives the button back.
    dlg.SendNotify(&dlg.RequireControl("accountEdit"), UI::NotifyType::kTextChanged);
    EXPECT_TRUE(dlg.RequireControl("loginBtn").IsEnabled());
}

// The cases show the rules: the automatic pair is used only when both its name and its password
// are non-empty, otherwise the last-login pair is used. "Remember" is ticked only when a password
// was prefilled, and "auto" only when the automatic pair was used.
TEST_F(LoginDialogTest, PrefillsFromAutoLoginThenLastLogin) {
    struct Case {
        const char* label;
        std::pair<std::string, std::string> autoPair, lastPair;
        std::string account, password;
        bool remember, autoLogin;
    };
    const std::vector<Case> cases = {
        {"auto pair",
         {"auto_user", "autopw1"},
         {"last_user", "lastpw1"},
         "auto_user",
         "autopw1",
         true,
         true},
        {"auto pair half empty",
         {"auto_user", ""},
         {"last_user", "lastpw1"},
         "last_user",
         "lastpw1",
         true,
         false},
        {"last without password", {}, {"last_user", ""}, "last_user", "", false, false},
        {"nothing", {}, {}, "", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case rewrites the file and closes the dialog before moving on, so the next Open
        // builds a new dialog that reads the new file.
        WriteUsers({}, c.autoPair, c.lastPair);
        CLoginInDlg& dlg = Open();
        EXPECT_EQ(Text(dlg, "accountEdit"), c.account);
        EXPECT_EQ(Text(dlg, "passwordEdit"), c.password);
        EXPECT_EQ(Ticked(dlg, "rememberPassword"), c.remember);
        EXPECT_EQ(Ticked(dlg, "autoLogin"), c.autoLogin);
        Click(dlg, "closeBtn");
        ASSERT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
    }
}

// The pending entry is set before opening, so the dialog finds it while prefilling.
TEST_F(LoginDialogTest, PendingAccountWinsOverStoredPairs) {
    WriteUsers({}, {"auto_user", "autopw1"});
    CLoginInDlg::PendingLogins()["pending_1"] = "";
    CLoginInDlg& dlg = Open();
    EXPECT_EQ(Text(dlg, "accountEdit"), "pending_1");
    Click(dlg, "closeBtn");  // closing forgets it
    EXPECT_TRUE(CLoginInDlg::PendingLogins().empty());
}

TEST_F(LoginDialogTest, OptionsCoupling) {
    CLoginInDlg& dlg = Open();
    // Ticking "remember" alone leaves "auto" alone.
    Click(dlg, "rememberPassword");
    EXPECT_TRUE(Ticked(dlg, "rememberPassword"));
    EXPECT_FALSE(Ticked(dlg, "autoLogin"));
    // Unticks "remember" so that the next step starts with both options clear.
    Click(dlg, "rememberPassword");
    // Ticking "auto" ticks "remember"; unticking "remember" unticks "auto".
    Click(dlg, "autoLogin");
    EXPECT_TRUE(Ticked(dlg, "autoLogin"));
    EXPECT_TRUE(Ticked(dlg, "rememberPassword"));
    Click(dlg, "rememberPassword");
    EXPECT_FALSE(Ticked(dlg, "rememberPassword"));
    EXPECT_FALSE(Ticked(dlg, "autoLogin"));
    // Unticking "auto" leaves "remember" ticked.
    Click(dlg, "autoLogin");
    Click(dlg, "autoLogin");
    EXPECT_TRUE(Ticked(dlg, "rememberPassword"));
    EXPECT_FALSE(Ticked(dlg, "autoLogin"));
}

TEST_F(LoginDialogTest, ChoosingSavedAccountFillsPassword) {
    WriteUsers({{"alpha_1", "alphapw"}, {"beta_22", "betapw1"}});
    CLoginInDlg& dlg = Open();
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"alpha_1", "beta_22"}));
    // The drop button shows the account list. Selecting a row fills the password from the stored
    // table as well as the account name.
    Click(dlg, "accountDrop");
    auto& list = dlg.RequireControl<UI::List>("accountCombo");
    EXPECT_TRUE(list.IsVisible());
    list.SelectItem(1);
    EXPECT_EQ(Text(dlg, "accountEdit"), "beta_22");
    EXPECT_EQ(Text(dlg, "passwordEdit"), "betapw1");
}

TEST_F(LoginDialogTest, DeleteRowAsksAndClearsPairs) {
    // Cancel runs before confirm. Each round rewrites users.xml with both accounts and names
    // alpha_1 in both pairs, so confirm starts from the same state.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        WriteUsers({{"alpha_1", "alphapw"}, {"beta_22", "betapw1"}}, {"alpha_1", "alphapw"},
                   {"alpha_1", "alphapw"});
        CLoginInDlg& dlg = Open();
        Click(dlg, "accountDrop");
        auto* row = static_cast<Dialog::CCombElement*>(
            dlg.RequireControl<UI::List>("accountCombo").GetItemAt(0));
        // A row's delete button stays hidden until the mouse enters it. The event is aimed one
        // pixel inside the row's top-left corner so that it lands within the row.
        EXPECT_FALSE(row->GetDeleteButton()->IsVisible());
        UI::UIEvent enter;
        enter.type = UI::UIEventType::MouseEnter;
        enter.pt = {row->GetPos().left + 1, row->GetPos().top + 1};
        row->DoEvent(enter);
        ASSERT_TRUE(row->GetDeleteButton()->IsVisible());
        std::string asked;
        WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
            asked = box.FindControl("text")->GetText();
            // "okBtn2" is the confirming button of this box.
            Click(box, confirm ? "okBtn2" : "cancelBtn");
        });
        row->GetDeleteButton()->Activate();
        EXPECT_EQ(asked, "<c #666666>从列表中删除此帐号</c>");
        // Confirming removes the row and the table entry, and clears both the automatic and the
        // last-login pair that named the account. Cancelling keeps all of them.
        if (confirm) {
            EXPECT_EQ(Rows(dlg), std::vector<std::string>{"beta_22"});
            EXPECT_EQ(dlg.Users().Table().count("alpha_1"), 0u);
            EXPECT_TRUE(dlg.Users().autoLoginUserName.empty());
            EXPECT_TRUE(dlg.Users().lastLoginUserName.empty());
        } else {
            EXPECT_EQ(Rows(dlg).size(), 2u);
            EXPECT_EQ(dlg.Users().autoLoginUserName, "alpha_1");
        }
        Click(dlg, "closeBtn");
        ASSERT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
        // Reads the file again after the dialog has gone, to check that the deletion was stored
        // and not just held in memory.
        Utils::CUsersPropertyTreeMgr stored(UsersFile());
        EXPECT_EQ(stored.Table().count("alpha_1"), confirm ? 0u : 1u);
    }
}

// With "remember" unticked, signing in drops the account from the table and the list before the
// request goes out. It stays the last login, but without a password.
TEST_F(LoginDialogTest, UnrememberedLoginForgetsAccountBeforeSending) {
    WriteUsers({{"alpha_1", "alphapw"}});
    CLoginInDlg& dlg = Open();
    Type(dlg, "alpha_1", "alphapw");
    ASSERT_FALSE(Ticked(dlg, "rememberPassword"));
    Click(dlg, "loginBtn");
    EXPECT_EQ(dlg.Users().Table().count("alpha_1"), 0u);
    EXPECT_TRUE(Rows(dlg).empty());
    EXPECT_EQ(dlg.Users().lastLoginUserName, "alpha_1");
    EXPECT_TRUE(dlg.Users().lastLoginPassword.empty());
}

TEST_F(LoginDialogTest, NegativeAcknowledgementSaysSo) {
    CLoginInDlg& dlg = Open();
    // An acknowledgement of 0 makes the fake frame answer the request with lParam 0, which the
    // dialog reports with a box. The button stays disabled after that box.
    frame_.ack = 0;
    Type(dlg, "player_1", "secret1");
    EXPECT_EQ(ClickExpectingBox(dlg, "loginBtn"), "<c #666666>不能执行登陆操作</c>");
    EXPECT_FALSE(dlg.RequireControl("loginBtn").IsEnabled());
}

TEST_F(LoginDialogTest, NoResultTimesOutAndGivesButtonBack) {
    // Taken but never answered, and never even taken (no home tab to relay to).
    for (const std::optional<LPARAM> ack : {std::optional<LPARAM>(1), std::optional<LPARAM>()}) {
        SCOPED_TRACE(ack ? "acknowledged" : "no acknowledgement");
        CLoginInDlg& dlg = Open(100);
        frame_.ack = ack;
        Type(dlg, "player_1", "secret1");
        std::string shown;
        WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
            shown = box.FindControl("text")->GetText();
            Click(box, "okBtn");
        });
        Click(dlg, "loginBtn");
        EXPECT_FALSE(dlg.RequireControl("loginBtn").IsEnabled());
        ASSERT_TRUE(RunUntil([&] { return !shown.empty(); }, 5000));
        EXPECT_EQ(shown, "<c #666666>登陆超时，请重新登陆</c>");
        EXPECT_TRUE(dlg.RequireControl("loginBtn").IsEnabled());
        Click(dlg, "closeBtn");
        ASSERT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
    }
}

TEST_F(LoginDialogTest, NegativeAcknowledgementStopsTheWait) {
    CLoginInDlg& dlg = Open(100);
    frame_.ack = 0;
    Type(dlg, "player_1", "secret1");
    int boxes = 0;
    WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
        ++boxes;
        Click(box, "okBtn");
    });
    Click(dlg, "loginBtn");
    ASSERT_TRUE(RunUntil([&] { return boxes == 1; }));
    // 300 ms is three times the 100 ms wait, so a time-out box would have appeared by now had the
    // negative answer not stopped the wait.
    Testing::RunFor(300);  // no time-out message follows "cannot"
    EXPECT_EQ(Testing::FindVisibleWindow("MyMessageBox"), nullptr);
    EXPECT_EQ(boxes, 1);
}

TEST_F(LoginDialogTest, SuccessSavesRememberedAccountAndCloses) {
    CLoginInDlg& dlg = Open();
    frame_.ack = 1;
    Type(dlg, "player_1", "secret1");
    Click(dlg, "autoLogin");  // ticks "remember" too
    Click(dlg, "loginBtn");
    // Returns true because a dialog is waiting for a result. Success then closes the dialog on its
    // own.
    EXPECT_TRUE(CLoginInDlg::DeliverLoginResult(true));
    ASSERT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
    struct stat st {};
    ASSERT_EQ(::stat(UsersFile().c_str(), &st), 0);
    // The saved file must be readable and writable by its owner only, since it holds passwords.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Utils::CUsersPropertyTreeMgr stored(UsersFile());
    ASSERT_EQ(stored.Table().count("player_1"), 1u);
    // Table values are read through std::get, so an entry holds a variant whose password
    // alternative is a string.
    EXPECT_EQ(std::get<std::string>(stored.Table().at("player_1")), "secret1");
    EXPECT_EQ(stored.lastLoginUserName, "player_1");
    EXPECT_EQ(stored.lastLoginPassword, "secret1");
    EXPECT_EQ(stored.autoLoginUserName, "player_1");
    EXPECT_EQ(stored.autoLoginPassword, "secret1");
}

// A failed result removes the saved account and its automatic pair, leaves the dialog open and
// enables the button again.
TEST_F(LoginDialogTest, FailureForgetsSavedAccountAndStaysOpen) {
    WriteUsers({{"alpha_1", "oldpass"}}, {"alpha_1", "oldpass"});
    CLoginInDlg& dlg = Open();
    frame_.ack = 1;
    Type(dlg, "alpha_1", "wrongpw");
    Click(dlg, "autoLogin");
    Click(dlg, "autoLogin");  // not automatic any more: the pair is cleared
    Click(dlg, "loginBtn");
    EXPECT_TRUE(CLoginInDlg::DeliverLoginResult(false));
    EXPECT_EQ(CLoginInDlg::Instance(), &dlg);
    EXPECT_EQ(dlg.Users().Table().count("alpha_1"), 0u);
    EXPECT_TRUE(Rows(dlg).empty());
    EXPECT_TRUE(dlg.Users().autoLoginUserName.empty());
    EXPECT_TRUE(dlg.RequireControl("loginBtn").IsEnabled());
}

// A refused password never becomes the automatic login (it would fail at every
// start); the automatic login of another account stays.
TEST_F(LoginDialogTest, RefusedPasswordIsNoAutomaticLogin) {
    struct Case {
        const char* account;
        const char* autoAccount;  // the automatic login afterwards
    };
    // gamma_3 is not the automatic account, so alpha_1's automatic pair survives. Refusing
    // alpha_1's own new password clears the automatic name.
    const Case cases[] = {{"gamma_3", "alpha_1"}, {"alpha_1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        // The store reads the automatic pair after the last-login pair.
        WriteUsers({{"alpha_1", "oldpass"}}, {"alpha_1", "oldpass"}, {"alpha_1", "oldpass"});
        CLoginInDlg& dlg = Open();
        frame_.ack = 1;
        // The prefilled automatic pair ticks "auto", so the refused login is attempted with
        // automatic login on.
        ASSERT_TRUE(Ticked(dlg, "autoLogin"));
        Type(dlg, c.account, "wrongpw");
        Click(dlg, "loginBtn");
        EXPECT_TRUE(CLoginInDlg::DeliverLoginResult(false));
        EXPECT_EQ(dlg.Users().autoLoginUserName, c.autoAccount);
        EXPECT_NE(dlg.Users().autoLoginPassword, "wrongpw");
        Click(dlg, "closeBtn");
        ASSERT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
        Testing::RunFor(50);  // the deferred delete, which writes users.xml
    }
}

// The second GetOrCreate returns the open dialog rather than building another.
TEST_F(LoginDialogTest, OneDialogAtATime) {
    CLoginInDlg& first = Open();
    CLoginInDlg& second = Open();
    EXPECT_EQ(&first, &second);
}

TEST_F(LoginDialogTest, RegisterButtonAsksFrameAndCloses) {
    CLoginInDlg& dlg = Open();
    Click(dlg, "registerBtn");
    // Registering goes as a plain message, not WM_COPYDATA, with no JSON.
    EXPECT_EQ(frame_.messages, std::vector<UINT>{P::WM_LUMOBA_SHOW_REGISTER});
    EXPECT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
}

// After the close and the deferred delete, the dialog's old window answers nothing.
// DeliverLoginResult finds no dialog, and a result message sent to the old handle returns 0.
TEST_F(LoginDialogTest, LateAnswersAfterCloseAreDropped) {
    CLoginInDlg& dlg = Open();
    const HWND hwnd = dlg.GetHwnd();
    Click(dlg, "closeBtn");
    ASSERT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
    Testing::RunFor(50);
    EXPECT_FALSE(CLoginInDlg::DeliverLoginResult(true));
    EXPECT_EQ(Platform::SendMessage(hwnd, P::WM_LUMOBA_LOGIN_REQUEST_DONE, 0, 1), 0);
    // From another thread, as the sign-in browser's process would.
    EXPECT_EQ(Testing::FromOtherThread([hwnd] {
                  return Platform::SendMessage(hwnd, P::WM_LUMOBA_LOGIN_REQUEST_DONE, 0, 0);
              }),
              0);
}

TEST_F(LoginDialogTest, ResultWhileMessageBoxIsOpenClosesSafely) {
    CLoginInDlg& dlg = Open();
    // The "cannot" box is what gives the handler below a moment when the box is open over a dialog
    // that is still waiting.
    frame_.ack = 0;  // "cannot": a message box opens over the dialog
    Type(dlg, "player_1", "secret1");
    // Ticking "remember" makes a successful result save player_1, which the handler then looks for
    // in the file.
    Click(dlg, "rememberPassword");
    bool answered = false;
    bool savedWhileBoxOpen = false;
    WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
        // The result arrives while the box is open: the dialog closes under it.
        CLoginInDlg::DeliverLoginResult(true);
        Testing::RunFor(100);
        // Its window has ended: the users file is written now, not when the
        // object finally goes, so a dialog opened next reads it.
        savedWhileBoxOpen =
            CLoginInDlg::Instance() == nullptr &&
            Utils::CUsersPropertyTreeMgr(UsersFile()).Table().count("player_1") == 1;
        // The box may already have gone along with the dialog that owned it, so it is clicked only
        // while it still exists.
        if (box.IsCreated()) Click(box, "okBtn");
        answered = true;
    });
    Click(dlg, "loginBtn");
    EXPECT_TRUE(RunUntil([&] { return answered; }));
    EXPECT_TRUE(RunUntil([] { return CLoginInDlg::Instance() == nullptr; }));
    EXPECT_TRUE(savedWhileBoxOpen);
    // Lets the deferred delete run before TearDown.
    Testing::RunFor(50);
}

}  // namespace
