#pragma once
// The gear pop-up ("pop_gear.xml"): the drop-down under the gear button listing
// the six gear levels in its "container", the current tab's level marked with a
// check image. Picking a row sets that level for the tab (gear on) and closes
// the pop-up; losing the focus closes it too. When it ends, whichever way, the
// stored level is set once more, so a tab keeps its level when nothing was
// picked. One is made per click; it deletes itself when its window ends.
#include <functional>
#include <optional>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

// The main window's gear bookkeeping, keyed by tab id.
struct GearOperations {
    struct State {
        int level = 0;
        bool on = true;
    };
    // The tab's level and on flag, or nothing when the tab has no record.
    std::function<std::optional<State>(int tabId)> get;
    std::function<void(int tabId, int level, bool on, bool quiet)> set;
    // Shows the gear button as selected while the pop-up is open.
    std::function<void(bool selected)> showButtonSelected;
};

class CPopGear : public UI::WindowImplBase {
  public:
    // `tabId` is the tab the pop-up is for; it opens at `screenPt` (below the
    // gear button). Throws LayoutError.
    static CPopGear* Open(GtkWindow* owner, UI::Point screenPt, int tabId, GearOperations ops);

    std::string GetWindowClassName() const override { return "POP_GEAR"; }
    std::string GetSkinFile() const override { return "pop_gear.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnKillFocus() override;
    void OnFinalMessage() override;

    int GetLevel() const { return level_; }
    int GetTabId() const { return tabId_; }
    // The check mark's control, or nullptr when the tab had no gear state.
    UI::Control* GetCheckMark() const { return check_; }

    // Where the check mark of `level` sits in the container.
    static UI::Rect CheckMarkRect(int level);

  private:
    CPopGear(UI::Point pt, int tabId, GearOperations ops);
    void OnWindowInit();

    UI::Point pt_;
    int tabId_;
    GearOperations ops_;
    int level_ = 0;
    bool closing_ = false;
    UI::Container* container_ = nullptr;
    UI::Control* check_ = nullptr;
};

}  // namespace Lumoba::Dialog
