// The registration dialog driven field by field, with the service calls
// recorded and their replies delivered as the main window's reply handlers do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/c_login_in_dlg.h"
#include "dialogs/c_register_account_dlg.h"
#include "dialogs/sign_in_rules.h"
#include "platform/json_text.h"
#include "stores/users_property_tree_mgr.h"
#include "tests/dialogs/dialog_driving.h"
#include "tests/dialogs/fake_frame.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/visible_window.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/option.h"

using namespace Lumoba;
using Dialog::CRegisterAccountDlg;
using Testing::Click;
using Testing::RunUntil;
using Testing::WhenShown;
namespace P = Protocol;

namespace {

TEST(RegisterRules, FieldsAndTexts) {
    struct Case {
        const char* field;
        std::string value;
        const char* problem;  // nullptr: passes the local checks
    };
    const std::vector<Case> cases = {
        {"account", "abc_12", nullptr},
        {"account", "", "请输入帐号名"},
        {"account", "abc-12", "请输入正确格式的帐号名"},
        {"account", "账号abcd", "请输入正确格式的帐号名"},
        {"account", "abcde", "账号长度错误"},
        {"account", "abcdefghijklm", "账号长度错误"},
        {"account", "abcdefghijkl", nullptr},
        {"nick", "", "请输入昵称"},
        {"nick", "三个字", nullptr},       // 6 GBK bytes
        {"nick", "两字", "昵称长度错误"},  // 4
        {"nick", "abcde", "昵称长度错误"},
        {"nick", "abcdef", nullptr},
        {"nick", "十个中文字符十个中文", nullptr},          // 20
        {"nick", "十个中文字符十个中文a", "昵称长度错误"},  // 21
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.value + "\"");
        const auto problem = std::string(c.field) == "account"
                                 ? Dialog::RegisterAccountProblem(c.value)
                                 : Dialog::RegisterNickNameProblem(c.value);
        if (c.problem) {
            ASSERT_TRUE(problem.has_value());
            EXPECT_EQ(problem->text, c.problem);
            EXPECT_FALSE(problem->good);
        } else {
            EXPECT_FALSE(problem.has_value()) << problem->text;
        }
    }
    EXPECT_EQ(Dialog::CheckFirstPassword("").text, "请输入密码");
    EXPECT_EQ(Dialog::CheckFirstPassword("12345").text, "密码长度非法");
    EXPECT_EQ(Dialog::CheckFirstPassword(std::string(21, 'x')).text, "密码长度非法");
    EXPECT_TRUE(Dialog::CheckFirstPassword(std::string(20, 'x')).good);
    EXPECT_EQ(Dialog::CheckSecondPassword("secret1", "").text, "请再次输入密码");
    EXPECT_EQ(Dialog::CheckSecondPassword("secret1", "Secret1").text, "请确保2次输入的密码相同");
    EXPECT_TRUE(Dialog::CheckSecondPassword("secret1", "secret1").good);
}

class RegisterDialogTest : public Testing::SignInDialogTest {
  protected:
    void TearDown() override {
        if (auto* dlg = CRegisterAccountDlg::Instance()) dlg->Close(0);
        if (auto* dlg = Dialog::CLoginInDlg::Instance()) dlg->Close(0);
        RunUntil(
            [] { return !CRegisterAccountDlg::Instance() && !Dialog::CLoginInDlg::Instance(); });
        Testing::RunFor(50);
        SignInDialogTest::TearDown();
    }

    CRegisterAccountDlg& Open() {
        Dialog::RegisterDlgSetup setup;
        setup.ownerHwnd = frame_.hwnd;
        setup.requests.checkUserName = [this](const std::string& name) {
            sent_.push_back("user:" + name);
            return true;
        };
        setup.requests.checkNickName = [this](const std::string& name) {
            sent_.push_back("nick:" + name);
            return true;
        };
        setup.requests.registerAccount = [this](const std::string& user, const std::string& pw,
                                                const std::string& nick) {
            sent_.push_back("register:" + user + "/" + pw + "/" + nick);
            return true;
        };
        setup.login.ownerHwnd = frame_.hwnd;
        setup.login.usersFile = File("users.xml");
        CRegisterAccountDlg& dlg = CRegisterAccountDlg::GetOrCreate(setup);
        Testing::RunFor(50);
        return dlg;
    }

    // Types into a field and leaves it (or presses Enter in it).
    static void Fill(CRegisterAccountDlg& dlg, const char* field, const std::string& text,
                     const char* how = UI::NotifyType::kKillFocus) {
        auto& edit = dlg.RequireControl<UI::Edit>(field);
        edit.SetText(text);
        dlg.SendNotify(&edit, how);
    }
    struct LabelState {
        std::string text;
        bool enabled;
        std::uint32_t colour;
    };
    static LabelState Label(CRegisterAccountDlg& dlg, const char* name) {
        auto& l = dlg.RequireControl<UI::Label>(name);
        return {l.GetText(), l.IsEnabled(), l.GetTextColor()};
    }
    // Fills all four fields with good values, the names confirmed free.
    void FillAllGood(CRegisterAccountDlg& dlg) {
        Fill(dlg, "userNameEdit", "abc_12");
        Fill(dlg, "password1Edit", "secret1");
        Fill(dlg, "password2Edit", "secret1");
        Fill(dlg, "nickNameEdit", "三个字");
        CRegisterAccountDlg::DeliverNameCheck(P::kNameCheckAccount, P::kNameFree);
        CRegisterAccountDlg::DeliverNameCheck(P::kNameCheckNickName, P::kNameFree);
        ASSERT_EQ(dlg.ErrorBits(), 0u);
    }

    std::vector<std::string> sent_;
};

constexpr std::uint32_t kGreen = 0xFF008000, kGrey = 0xFF666666;

TEST_F(RegisterDialogTest, HintsOnFocus) {
    CRegisterAccountDlg& dlg = Open();
    const std::vector<std::pair<const char*, const char*>> fields = {
        {"userNameEdit", "label_account"},
        {"password1Edit", "label_password1"},
        {"password2Edit", "label_password2"},
        {"nickNameEdit", "label_nickname"}};
    const std::vector<const char*> hints = {Dialog::kHintAccount, Dialog::kHintPassword1,
                                            Dialog::kHintPassword2, Dialog::kHintNickName};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        dlg.SendNotify(dlg.FindControl(fields[i].first), UI::NotifyType::kSetFocus);
        const LabelState l = Label(dlg, fields[i].second);
        EXPECT_EQ(l.text, hints[i]);
        EXPECT_TRUE(l.enabled);
        EXPECT_EQ(l.colour, kGrey);
    }
}

TEST_F(RegisterDialogTest, FieldValidationLabelsBitsAndChecks) {
    struct Case {
        const char* field;
        std::string value;
        const char* label;
        std::string text;
        bool good;
        std::uint32_t bit;
        bool bitSet;
        std::string request;  // "" none
    };
    const std::vector<Case> cases = {
        {"userNameEdit", "abc-12", "label_account", "请输入正确格式的帐号名", false, 1, true, ""},
        {"userNameEdit", "abcde", "label_account", "账号长度错误", false, 1, true, ""},
        {"userNameEdit", "abc_12", "label_account", "正在验证用户名...", true, 1, true,
         "user:abc_12"},
        {"password1Edit", "12345", "label_password1", "密码长度非法", false, 2, true, ""},
        {"password1Edit", "secret1", "label_password1", "格式正确", true, 2, false, ""},
        {"password2Edit", "secret2", "label_password2", "请确保2次输入的密码相同", false, 4, true,
         ""},
        {"password2Edit", "secret1", "label_password2", "格式正确", true, 4, false, ""},
        {"nickNameEdit", "两字", "label_nickname", "昵称长度错误", false, 8, true, ""},
        {"nickNameEdit", "三个字", "label_nickname", "正在验证昵称...", true, 8, true,
         "nick:三个字"},
    };
    CRegisterAccountDlg& dlg = Open();
    EXPECT_EQ(dlg.ErrorBits(), 0xFu);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.value + "\"");
        sent_.clear();
        Fill(dlg, c.field, c.value);
        const LabelState l = Label(dlg, c.label);
        EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.enabled, c.good);
        if (c.good) {
            EXPECT_EQ(l.colour, kGreen);
        }
        EXPECT_EQ((dlg.ErrorBits() & c.bit) != 0, c.bitSet);
        EXPECT_EQ(sent_, c.request.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.request});
    }
}

TEST_F(RegisterDialogTest, NameCheckReplies) {
    struct Case {
        P::NameCheck which;
        P::NameCheckResult result;
        const char* label;
        const char* text;
        bool enabled;
        std::uint32_t bit;
        bool bitSet;
    };
    const std::vector<Case> cases = {
        {P::kNameCheckAccount, P::kNameTaken, "label_account", "已有该账号名, 请重新输入账号",
         false, 1, true},
        {P::kNameCheckAccount, P::kNameFree, "label_account", "恭喜你， 该账号名可用", true, 1,
         false},
        {P::kNameCheckAccount, P::kNameUnknown, "label_account", "无法验证账号名，请稍后重试",
         false, 1, true},
        {P::kNameCheckNickName, P::kNameTaken, "label_nickname", "已有该昵称, 请重新输入昵称",
         false, 8, true},
        {P::kNameCheckNickName, P::kNameFree, "label_nickname", "恭喜你， 该昵称可用", true, 8,
         false},
        {P::kNameCheckNickName, P::kNameUnknown, "label_nickname", "无法验证昵称，请稍后重试",
         false, 8, true},
    };
    CRegisterAccountDlg& dlg = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(CRegisterAccountDlg::DeliverNameCheck(c.which, c.result));
        const LabelState l = Label(dlg, c.label);
        EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.enabled, c.enabled);
        EXPECT_EQ((dlg.ErrorBits() & c.bit) != 0, c.bitSet);
    }
}

TEST_F(RegisterDialogTest, EnterRegistersOnlyFromAPassingPasswordField) {
    CRegisterAccountDlg& dlg = Open();
    FillAllGood(dlg);
    dlg.RequireControl<UI::Option>("agreeOption").Selected(true, false);
    sent_.clear();
    Fill(dlg, "userNameEdit", "abc_12", UI::NotifyType::kReturn);
    Fill(dlg, "nickNameEdit", "三个字", UI::NotifyType::kReturn);
    for (const auto& s : sent_) EXPECT_NE(s.rfind("register:", 0), 0u) << s;
    CRegisterAccountDlg::DeliverNameCheck(P::kNameCheckAccount, P::kNameFree);
    CRegisterAccountDlg::DeliverNameCheck(P::kNameCheckNickName, P::kNameFree);
    sent_.clear();
    Fill(dlg, "password2Edit", "secret1", UI::NotifyType::kReturn);
    EXPECT_EQ(sent_, std::vector<std::string>{"register:abc_12/secret1/三个字"});
}

TEST_F(RegisterDialogTest, RegisterNeedsClearBitsAndTheAgreement) {
    CRegisterAccountDlg& dlg = Open();
    // Bits set: nothing is sent; the account bit asks the service again.
    Fill(dlg, "userNameEdit", "abc_12");
    sent_.clear();
    Click(dlg, "registerBtn");
    EXPECT_TRUE(sent_.empty());  // the passwords are not yet good: stop at once
    FillAllGood(dlg);
    sent_.clear();
    std::string shown;
    WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
        shown = box.FindControl("text")->GetText();
        Click(box, "okBtn");
    });
    Click(dlg, "registerBtn");
    EXPECT_EQ(shown, "<c #666666>请确认您认可协议内容！</c>");
    for (const auto& s : sent_) EXPECT_NE(s.rfind("register:", 0), 0u) << s;
    Click(dlg, "agreeOption");
    sent_.clear();
    Click(dlg, "registerBtn");
    EXPECT_EQ(sent_, std::vector<std::string>{"register:abc_12/secret1/三个字"});
}

TEST_F(RegisterDialogTest, AgreementLinkOpensTheProtocolPage) {
    CRegisterAccountDlg& dlg = Open();
    Click(dlg, "protocolBtn");
    ASSERT_EQ(frame_.messages, std::vector<Platform::UINT>{P::WM_LUMOBA_OPEN_TEXT_ADDRESS});
    // The text is the dialog's constant, still valid here.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(frame_.messageWParams[0])),
              u"lumoba://protocol");
}

TEST_F(RegisterDialogTest, SuccessShowsNicknameAndSignsInWithNewAccount) {
    CRegisterAccountDlg& dlg = Open();
    FillAllGood(dlg);
    std::string shown;
    WhenShown("MyMessageBox", [&](UI::WindowImplBase& box) {
        shown = box.FindControl("text")->GetText();
        Click(box, "okBtn");
    });
    EXPECT_TRUE(CRegisterAccountDlg::DeliverRegisterReply(R"({"nickName":"三个字","userId":7})"));
    EXPECT_EQ(shown, "<c #666666>恭喜您！<n>成功注册：<b>三个字</b></c>");
    EXPECT_TRUE(RunUntil([] { return CRegisterAccountDlg::Instance() == nullptr; }));
    // The login dialog sent the sign-in with the new account.
    ASSERT_EQ(frame_.copies.size(), 1u);
    EXPECT_EQ(frame_.copies[0].code, P::CD_RELAY_LOGGED_OUT);
    const auto json = Platform::ParseJson(frame_.copies[0].text);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["userName"].asString(), "abc_12");
    EXPECT_EQ((*json)["password"].asString(), "secret1");
    ASSERT_NE(Dialog::CLoginInDlg::Instance(), nullptr);
    // The pair is saved once the service accepted it, not before.
    EXPECT_EQ(Dialog::CLoginInDlg::Instance()->Users().Table().count("abc_12"), 0u);
    ASSERT_TRUE(RunUntil([] { return Dialog::CLoginInDlg::IsLoginReady(); }));
    EXPECT_TRUE(Dialog::CLoginInDlg::DeliverLoginResult(true));
    ASSERT_TRUE(RunUntil([] { return Dialog::CLoginInDlg::Instance() == nullptr; }));
    Utils::CUsersPropertyTreeMgr users(File("users.xml"));
    ASSERT_EQ(users.Table().count("abc_12"), 1u);
    EXPECT_EQ(std::get<std::string>(users.Table().at("abc_12")), "secret1");
}

TEST_F(RegisterDialogTest, RefusedOrMalformedReplyChangesNothing) {
    CRegisterAccountDlg& dlg = Open();
    FillAllGood(dlg);
    for (const char* reply :
         {R"({"code":"1","message":"x"})", "", "not json", "[1,2]", R"({"nickName":5})"}) {
        SCOPED_TRACE(reply);
        EXPECT_TRUE(CRegisterAccountDlg::DeliverRegisterReply(reply));
        EXPECT_EQ(CRegisterAccountDlg::Instance(), &dlg);
    }
    EXPECT_TRUE(frame_.copies.empty());
}

TEST_F(RegisterDialogTest, LateRepliesAfterCloseAreDropped) {
    CRegisterAccountDlg& dlg = Open();
    const Platform::HWND hwnd = dlg.GetHwnd();
    Click(dlg, "cancelBtn");
    ASSERT_TRUE(RunUntil([] { return CRegisterAccountDlg::Instance() == nullptr; }));
    Testing::RunFor(50);
    EXPECT_FALSE(CRegisterAccountDlg::DeliverNameCheck(P::kNameCheckAccount, P::kNameFree));
    EXPECT_FALSE(CRegisterAccountDlg::DeliverRegisterReply(R"({"nickName":"x"})"));
    EXPECT_EQ(Platform::SendMessage(hwnd, P::WM_LUMOBA_NAME_CHECKED, 1, 0), 0);
    EXPECT_EQ(Platform::SendCopyData(hwnd, P::CD_REGISTER_REPLY, 0, R"({"nickName":"x"})"), 0);
}

}  // namespace
