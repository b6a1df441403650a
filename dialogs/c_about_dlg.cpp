/*
 * Keeps one about dialog per process in a lazily filled static slot. GetOrCreate builds and
 * creates it on first use; later calls return it unchanged, ignoring their version and owner.
 */
#include "dialogs/c_about_dlg.h"

#include <memory>

#include "dialogs/dialog_hooks.h"
#include "ui/markup.h"

namespace Lumoba::Dialog {
namespace {
std::unique_ptr<CAboutDlg>& Slot() {
    static std::unique_ptr<CAboutDlg> instance;
    return instance;
}
}  // namespace

CAboutDlg& CAboutDlg::GetOrCreate(const std::string& version, GtkWindow* owner) {
    if (!Slot()) {
        auto created = std::make_unique<CAboutDlg>(version);
        // Without an owner, the main frame window owns it.
        created->Create(owner ? owner : MainFrameWindow(), "关于 LumobaBox",
                        UI::WindowKind::Dialog);
        Slot() = std::move(created);
    }
    return *Slot();
}

CAboutDlg* CAboutDlg::Existing() { return Slot().get(); }

std::string CAboutDlg::AboutText(const std::string& version) {
    // The version comes from outside (the registry): keep markup out of it.
    std::string safe;
    // Example: "2.1<b>" becomes "2.1b", so the version cannot open or close a markup tag.
    for (char c : version)
        if (c != '<' && c != '>') safe += c;
    return "<c #666666>当前版本：" + safe + " <n>" +
           "LumobaBox 是为网页游戏打造的桌面浏览器。<n>"
           "多账号分组管理、变速齿轮、鼠标录制与分屏多开。<n>"
           "© Lumoba 团队 保留所有权利。</c>";
}

void CAboutDlg::InitWindow() { RequireControl("text").SetText(AboutText(version_)); }

void CAboutDlg::ShowCentred() {
    CenterWindow();
    ShowWindow(true);
}

void CAboutDlg::Notify(UI::Notification& n) {
    if (n.type != UI::NotifyType::kClick || !n.sender) return;
    // Hidden, not destroyed, so the slot keeps the dialog for the next GetOrCreate.
    if (n.sender->GetName() == "okBtn" || n.sender->GetName() == "closeBtn") ShowWindow(false);
}

}  // namespace Lumoba::Dialog
