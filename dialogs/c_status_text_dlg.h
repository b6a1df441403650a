#pragma once
// The status bar at the bottom left of the main window's page area (layout
// "dlg_status_text.xml"): the page's status text and a load progress area. It is
// an area of the main window itself (embedded in its surface), so it moves with
// the window; the frame places it after every resize (Reposition). One instance
// per process.
#include <string>

#include "ui/rect.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CStatusTextDlg : public UI::WindowImplBase {
  public:
    static CStatusTextDlg& Instance();

    std::string GetWindowClassName() const override { return "StatusTextDlg"; }
    std::string GetSkinFile() const override { return "dlg_status_text.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

    // Creates the bar (hidden) as a child of `container` (a GtkFixed inside the
    // window `owner`, usually that window's surface). Throws LayoutError.
    void CreateFor(GtkWindow* owner, GtkFixed* container);
    // Places the bar at the bottom left of `pageArea` (in `container`'s
    // coordinates); `zoomed`: the frame is maximised and has no border.
    void Reposition(const UI::Rect& pageArea, bool zoomed);
    // Empty texts and script links ("javascript...") hide the text; the bar shows
    // while it has a text or a load's progress.
    void SetStatusText(const std::string& text);
    // Shows current * 100 / maximum percent; current -1 (the load ended) hides the
    // progress area after three seconds.
    void SetProgress(int current, int maximum);
    // Hides the progress area at once.
    void HideProgress();
    bool IsProgressShown() const;
    // Whether the user has not closed the bar.
    bool IsBarEnabled() const { return visible_; }

  private:
    static constexpr std::uint64_t kHideProgressTimer = 21;
    UI::Control* ProgressArea() const;
    // Shows the bar when it has something to show and the user has not closed it.
    void UpdateVisibility();
    UI::Control* statusText_ = nullptr;
    UI::Control* percent_ = nullptr;
    UI::Control* progress_ = nullptr;
    bool hasText_ = false;
    bool visible_ = true;
};

}  // namespace Lumoba::Dialog
