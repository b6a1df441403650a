#pragma once
// The status bar at the bottom left of the main window (layout
// "dlg_status_text.xml"): the page's status text and a download progress area.
// It floats over the frame at a place the frame asks for (Reposition after
// every move or resize of the frame). One instance per process.
#include <string>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CStatusTextDlg : public UI::WindowImplBase {
  public:
    static CStatusTextDlg& Instance();

    std::string GetWindowClassName() const override { return "StatusTextDlg"; }
    std::string GetSkinFile() const override { return "dlg_status_text.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    // Creates the window over `parent` (hidden). Throws LayoutError.
    void CreateFor(GtkWindow* parent);
    // Places the bar at the bottom left of the parent.
    void Reposition();
    // Empty texts and script links ("javascript...") hide the bar.
    void SetStatusText(const std::string& text);
    // Shows current * 100 / maximum percent; current -1 hides the progress area
    // after three seconds.
    void SetProgress(int current, int maximum);
    // Whether the user has not closed the bar.
    bool IsBarEnabled() const { return visible_; }

  private:
    static constexpr std::uint64_t kHideProgressTimer = 21;
    GtkWindow* parent_ = nullptr;
    UI::Control* statusText_ = nullptr;
    UI::Control* percent_ = nullptr;
    UI::Control* progress_ = nullptr;
    bool visible_ = true;
    bool placed_ = false;
};

}  // namespace Lumoba::Dialog
