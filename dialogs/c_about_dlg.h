#pragma once
// The About box (layout "dlg_about.xml"): the version it was created with and
// three lines about the program. OK and the close button hide it; it is shown
// again on later requests. One instance, created on first use.
#include <string>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CAboutDlg : public UI::WindowImplBase {
  public:
    explicit CAboutDlg(std::string version) : version_(std::move(version)) {}

    // The instance, created hidden with `version` when there is none yet (a
    // later call keeps the first version). Throws LayoutError.
    static CAboutDlg& GetOrCreate(const std::string& version, GtkWindow* owner = nullptr);
    static CAboutDlg* Existing();

    std::string GetWindowClassName() const override { return "CMainDlgAbout"; }
    std::string GetSkinFile() const override { return "dlg_about.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    // Centres and shows the box.
    void ShowCentred();
    const std::string& GetVersion() const { return version_; }
    // The text shown for a version (markup).
    static std::string AboutText(const std::string& version);

  private:
    std::string version_;
};

}  // namespace Lumoba::Dialog
