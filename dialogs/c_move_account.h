#pragma once
// The move-account list (layout "dlg_move_account.xml"): one row per account
// group in the folder's order, without "最近添加帐号" (new accounts arrive there;
// nothing is moved into it by hand). A click on a row sends the move (operation
// 11, {"title": the row's group}) to the owner window and closes. Three seconds
// after the list lost the focus it closes by itself. It deletes itself when it
// closes. The window is as tall as its rows, up to the layout's height.
//
//   CMoveAccount::Open(owner, frameHwnd, tag, groupTitles, screenPoint);
#include <string>
#include <vector>

#include "platform/window_types.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CMoveAccount : public UI::WindowImplBase {
  public:
    // The group the list never offers.
    static constexpr const char* kRecentGroupTitle = "最近添加帐号";
    static constexpr std::uint64_t kCloseTimerId = 5;
    static constexpr unsigned kCloseAfterFocusLossMs = 3000;

    // Makes and shows the list for account `tag` at `screenPt` (centred on the
    // owner when it is {-1, -1}). Throws LayoutError.
    static CMoveAccount* Open(GtkWindow* owner, Platform::HWND target, int tag,
                              std::vector<std::string> groups, UI::Point screenPt = {-1, -1});

    std::string GetWindowClassName() const override { return "MoveAccount"; }
    std::string GetSkinFile() const override { return "dlg_move_account.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnKillFocus() override;
    void OnFinalMessage() override { delete this; }

  private:
    CMoveAccount(Platform::HWND target, int tag, std::vector<std::string> groups);
    void Choose(const std::string& group);
    // The window's size for its rows.
    UI::Size FittedSize();

    Platform::HWND target_;
    int tag_;
    std::vector<std::string> groups_;
    bool closing_ = false;
};

}  // namespace Lumoba::Dialog
