#pragma once
// The update notice of the main window: created hidden when the window starts,
// which sends the version check ("upgrade.versioncheck" with the installed version
// and "istest" = "true") once per run; the reply (router method 4) is stored in
// the notice. The notice is shown on message 1281 (the avatar menu) and from the
// toolbar's "检查更新". Its okBtn turns the exit question off, starts LumobaUpdate
// from the program folder and closes the window, so the updater can replace the
// program's files.
//
//   auto notice = std::make_unique<UpdateNotice>(frame);  notice->Install();
#include <functional>

namespace Lumoba::Frame {

class CMainFrame;

class UpdateNotice {
  public:
    explicit UpdateNotice(CMainFrame& frame) : frame_(frame) {}
    ~UpdateNotice();  // takes the hooks away again
    UpdateNotice(const UpdateNotice&) = delete;
    UpdateNotice& operator=(const UpdateNotice&) = delete;

    void Install();
    void Show();
    // okBtn's action (public for tests).
    void StartUpdater();

  private:
    CMainFrame& frame_;
    bool installed_ = false;
};

}  // namespace Lumoba::Frame
