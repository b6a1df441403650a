// Shows one skinned window so it can be looked at (and screenshotted):
//   ui_demo main|main-max|msgbox|prompt|exit|about|record|status|fullscreen|poptab|
//           addgroup|editaccount|editgroup|moveaccount|login|login-list|signup|avatar
// The main window's custom classes are stood in for by plain controls.
#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "dialogs/c_about_dlg.h"
#include "dialogs/c_add_group.h"
#include "dialogs/c_dlg_mouse_record.h"
#include "dialogs/c_edit_account.h"
#include "dialogs/c_exit_prompt_dlg.h"
#include "dialogs/c_fullscreen_prompt.h"
#include "dialogs/c_login_in_dlg.h"
#include "dialogs/c_move_account.h"
#include "dialogs/c_pop_avatar.h"
#include "dialogs/c_pop_tab_menu.h"
#include "dialogs/c_pop_update.h"
#include "dialogs/c_prompt_dlg.h"
#include "dialogs/c_register_account_dlg.h"
#include "dialogs/c_status_text_dlg.h"
#include "dialogs/my_message_box.h"
#include "stores/users_property_tree_mgr.h"
#include "ui/attribute_value.h"
#include "ui/edit.h"
#include "ui/horizontal_layout.h"
#include "ui/label.h"
#include "ui/login_layout.h"
#include "ui/option.h"
#include "ui/special_button_ui.h"
#include "ui/special_option_ui.h"
#include "ui/sys_horizontal_layout.h"
#include "ui/tab_layout.h"

using namespace Lumoba;

namespace {

// The main window under test. It loads the real main-frame skin, builds the controls that skin
// names, and adds sample content so the frame looks populated.
class DemoFrame : public UI::WindowImplBase {
  public:
    std::string GetWindowClassName() const override { return "LumobaMainFrame"; }
    std::string GetSkinFile() const override { return "main_frame.xml"; }
    // The skin names its custom classes, and the match ignores case. Four names get their real
    // custom classes; the rest become plain Edit, Control, Label or HorizontalLayout objects. Any
    // other name gets nullptr.
    UI::Control* CreateControl(std::string_view c) override {
        if (UI::EqualsNoCase(c, "SysHorizontalLayout")) return new UI::CSysHorizontalLayout;
        if (UI::EqualsNoCase(c, "LoginIn")) return new UI::CLoginLayout;
        if (UI::EqualsNoCase(c, "SpecialButton")) return new UI::CSpecialButtonUI;
        if (UI::EqualsNoCase(c, "SpecialOption")) return new UI::CSpecialOptionUI;
        if (UI::EqualsNoCase(c, "AddressEditUI")) return new UI::Edit;
        if (UI::EqualsNoCase(c, "LoginAvatar")) return new UI::Control;
        if (UI::EqualsNoCase(c, "AvatarBase")) return new UI::Label;
        if (UI::EqualsNoCase(c, "MyAppenBtn")) return new UI::HorizontalLayout;
        return nullptr;
    }
    void InitWindow() override {
        // Two sample tab buttons drawn from the tab images.
        auto* strip = FindControl<UI::Container>("leftTab");
        // The first title, 主页, is drawn as the active tab and the second as a normal one.
        for (const char* title : {"主页", "新建标签页"}) {
            auto* tab = new UI::HorizontalLayout;
            tab->SetAttributeList("height=\"33\" maxwidth=\"200\" width=\"180\"");
            const bool active = std::strcmp(title, "主页") == 0;
            // Chooses the image prefix. For the active tab this gives MAIN_TAB_ACTIVE_LEFT_BG.png,
            // MAIN_TAB_ACTIVE_BG.png and MAIN_TAB_ACTIVE_RIGHT_BG.png.
            const std::string kind = active ? "ACTIVE" : "NORMAL";
            auto* left = new UI::Control;
            left->SetAttributeList("width=\"7\" bkimage=\"MAIN_TAB_" + kind + "_LEFT_BG.png\"");
            auto* body = new UI::Label;
            // The middle label stretches between the two 7-wide caps. Its text is dark on the
            // active tab and light on the normal one, and endellipsis shortens titles that do not
            // fit.
            body->SetAttributeList("bkimage=\"MAIN_TAB_" + kind +
                                   "_BG.png\" textpadding=\"6,3,0,0\" text=\"" + title +
                                   "\" endellipsis=\"true\" textcolor=\"" +
                                   (active ? "#FF333333" : "#FFD8DCE6") + "\"");
            auto* right = new UI::Control;
            right->SetAttributeList("width=\"7\" bkimage=\"MAIN_TAB_" + kind + "_RIGHT_BG.png\"");
            // The order of adding sets the left-to-right order: left cap, body, right cap.
            tab->Add(left);
            tab->Add(body);
            tab->Add(right);
            strip->Add(tab);
        }
        // The add-tab button's frames lie side by side rather than stacked: hot is the 35-wide
        // slice starting at x=35.
        auto* add = new UI::Button;
        add->SetAttributeList(
            "width=\"35\" height=\"33\" normalimage=\"file='MAIN_BTN_TAB_ADD.png' "
            "source='0,0,35,33'\" "
            "hotimage=\"file='MAIN_BTN_TAB_ADD.png' source='35,0,70,33'\"");
        strip->Add(add);
        // These lines open the account-folder panel, select its toolbar option, show the
        // remember-password row and fill an address, so a single screenshot shows all of them.
        FindControl("accountFolderLayout")->SetVisible(true);
        FindControl<UI::Option>("btnAccountBox")->Selected(true, false);
        FindControl("rememberPasswordLayout")->SetVisible(true);
        FindControl("editAddress1")->SetText("https://games.lumoba.example/lobby");
    }
    // Only a click on btnClose ends the main loop; every other notification is ignored.
    void Notify(UI::Notification& n) override {
        if (n.type == "click" && n.sender->GetName() == "btnClose") gtk_main_quit();
    }
};

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // Skins are read from the source tree through a path fixed at build time, so the demo runs
    // without installing them.
    UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    // With no argument, only the main window is shown.
    const std::string what = argc > 1 ? argv[1] : "main";
    DemoFrame frame;
    frame.Create(nullptr, "LumobaBox");
    frame.CenterWindow();
    // The window is moved to 0,0 and resized to 1280 x 800 before it is shown, so it appears
    // already maximized.
    if (what == "main-max") frame.MoveWindow(0, 0, 1280, 800);
    frame.ShowWindow();
    if (what == "main-max") {
        // Maximized, the window drops its rounded corners. It swaps the background for a
        // corner-scaled image with no inset and selects page 1 of switchMaxAndRestore, the restore
        // state.
        frame.SetRoundCorner({0, 0});
        frame.RequireControl("bg").SetAttributeList(
            "inset=\"0,0,0,0\" bkimage=\"file='MESSAGE_MAIN_BG.png' source='6,6,1087,494' "
            "corner='10,10,10,10'\"");
        frame.RequireControl<UI::TabLayout>("switchMaxAndRestore").SelectItem(1);
    }
    GtkWindow* owner = frame.GetGtkWindow();
    // The dialog is opened from a 300 ms timeout, which runs after gtk_main has started and the
    // main window exists to own it. Returning G_SOURCE_REMOVE makes the timeout fire only once.
    g_timeout_add(
        300,
        [](gpointer data) -> gboolean {
            // The heap pair passed at the end carries the argument and the owner window into this
            // capture-less callback.
            auto* args = static_cast<std::pair<std::string, GtkWindow*>*>(data);
            const std::string& w = args->first;
            GtkWindow* o = args->second;
            if (w == "msgbox") {
                int r = -1;
                Dialog::MyMessageBox(o, 1,
                                     "<c #666666>您确定要删除该组？组内帐号<n>将移动到 </c><c "
                                     "#333333><b>未分组帐号</b></c><c #666666>!",
                                     &r, 0);
            } else if (w == "prompt") {
                int r = -1;
                Dialog::CPromptDlg("<c #666666>清理内存</c>", &r, true, o);
            } else if (w == "exit") {
                int r = -1;
                Dialog::CExitPromptDlg dlg(&r, o);
            } else if (w == "record") {
                // Scripts in a temporary data folder: the demo must not touch the user's own.
                static const std::string data = std::string(g_get_tmp_dir()) + "/lumoba-demo-data";
                // Writes one sample script into the demo folder before opening, so the record
                // dialog has an entry to list.
                Dialog::SaveMouseScript(
                    Dialog::MouseScriptFolder(data) / "lumoba_2026_12_12_19_30_5.MouseInfo",
                    {{100, 200, Dialog::kMouseMove, 16}});
                Dialog::CDlgMouseRecord::Open(o, data);
            } else if (w == "about") {
                Dialog::CAboutDlg::GetOrCreate("v1.02.03", o).ShowCentred();
            } else if (w == "status") {
                // The status bar is laid over the owner's whole client area, read from
                // gtk_window_get_size. Progress 50 of 200 draws it a quarter full.
                auto& s = Dialog::CStatusTextDlg::Instance();
                int width = 0, height = 0;
                gtk_window_get_size(o, &width, &height);
                s.CreateFor(o, GTK_FIXED(UI::WindowImplBase::FromGtkWindow(o)->GetSurface()));
                s.Reposition({0, 0, width, height}, false);
                s.SetStatusText("https://games.lumoba.example/play?id=42");
                s.SetProgress(50, 200);
            } else if (w == "fullscreen") {
                Dialog::CFullscreenPrompt::Instance(o).ShowPrompt();
            } else if (w == "addgroup") {
                Dialog::CAddGroup dlg(o, 0);
                dlg.CenterWindow();
                dlg.ShowModal();
            } else if (w == "editaccount" || w == "editgroup") {
                // One dialog serves both names; the flag picks the edit target and the sample
                // title.
                const bool group = w == "editgroup";
                Dialog::CEditAccount dlg(
                    o, 0, 3, group ? Dialog::EditTarget::Group : Dialog::EditTarget::Account,
                    {group ? "三国" : "赵云 主号", "zhaoyun", "secret"});
                dlg.CenterWindow();
                dlg.ShowModal();
            } else if (w == "moveaccount") {
                // The four group names fill the move-to list, and {500, 300} is where the popup
                // opens.
                Dialog::CMoveAccount::Open(o, 0, 3, {"最近添加帐号", "未分组帐号", "三国", "Farm"},
                                           {500, 300});
            } else if (w == "login") {
                // A temporary users file: the demo must not touch the user's own.
                static const std::string users =
                    std::string(g_get_tmp_dir()) + "/lumoba-demo-users.xml";
                {
                    // The inner block ends the store's lifetime before the login dialog is set up
                    // on the same file.
                    Utils::CUsersPropertyTreeMgr store(users);
                    store.Table()["player_one"] = std::string("secret1");
                    store.Table()["lumoba_fan"] = std::string("secret2");
                    // Only this case records a last login; login-list writes the accounts without
                    // one.
                    store.lastLoginUserName = "player_one";
                    store.lastLoginPassword = "secret1";
                }
                Dialog::LoginDlgSetup setup;
                setup.ownerWindow = o;
                setup.usersFile = users;
                Dialog::CLoginInDlg::GetOrCreate(setup);
            } else if (w == "login-list") {
                // Uses the same file name as the login case, so running both shows the same two
                // accounts.
                static const std::string users =
                    std::string(g_get_tmp_dir()) + "/lumoba-demo-users.xml";
                {
                    Utils::CUsersPropertyTreeMgr store(users);
                    store.Table()["player_one"] = std::string("secret1");
                    store.Table()["lumoba_fan"] = std::string("secret2");
                }
                Dialog::LoginDlgSetup setup;
                setup.ownerWindow = o;
                setup.usersFile = users;
                Dialog::CLoginInDlg::GetOrCreate(setup).ShowAccountList(true);
            } else if (w == "signup") {
                Dialog::RegisterDlgSetup setup;
                setup.ownerWindow = o;
                auto& dlg = Dialog::CRegisterAccountDlg::GetOrCreate(setup);
                // Sets a field and then sends kill-focus, so the dialog handles the text as if the
                // user had typed it and left the field.
                auto fill = [&dlg](const char* field, const char* text) {
                    auto* edit = dlg.FindControl(field);
                    edit->SetText(text);
                    dlg.SendNotify(edit, UI::NotifyType::kKillFocus);
                };
                fill("userNameEdit", "abc-12");
                fill("password1Edit", "secret1");
                // Focusing the second password field last leaves the form as it looks mid-entry.
                dlg.SendNotify(dlg.FindControl("password2Edit"), UI::NotifyType::kSetFocus);
            } else if (w == "avatar") {
                Dialog::CPopAvatar::Open(o, 0, {300, 60}, true);
            } else if (w == "poptab" || w == "poptab-home") {
                auto* tab = new UI::Control;
                tab->SetTag(w == "poptab" ? 7 : 0);
                Dialog::CPopTabMenu::Open(o, {300, 60}, tab, {});
            } else if (w == "notice") {
                Dialog::CPromptDlg::ShowNotice("<c #666666>成功清除缓存</c>", o);
            } else if (w == "update") {
                // A sample update reply in JSON with markup in its text fields, plus one entry
                // under upfunctions. It is stored in the notice before the notice is shown.
                Json::Value reply(Json::objectValue);
                reply["version"] = "2.0.0";
                reply["date"] = "2026-12-12";
                reply["size"] = "18.6MB";
                reply["description"] = "<b>稳定性</b>提升<n>启动更快 & 更新更稳";
                Json::Value feature(Json::objectValue);
                feature["content"] = "新增<i>加速</i>齿轮";
                reply["upfunctions"].append(feature);
                auto& notice = Dialog::CPopUpdate::GetOrCreate(o);
                notice.StoreReply(reply);
                notice.ShowNotice("1.0.0");
            }
            return G_SOURCE_REMOVE;
        },
        new std::pair<std::string, GtkWindow*>(what, owner));
    // Blocks until btnClose calls gtk_main_quit, after which the program exits with 0.
    gtk_main();
    return 0;
}
