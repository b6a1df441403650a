#pragma once
// The tool pop-up ("pop_tool_bar.xml"): the drop-down under the main window's
// tool button listing the thirteen tools of tool_table.h in "mainList", one row
// each with a check box, the tool's icon and its name. A click, double click or
// activation of a row runs that tool and closes the pop-up; the check box pins
// or unpins the tool on the main window's shortcut strip. Losing the focus
// closes the pop-up, except while a tool runs (a dialog the tool opens takes
// the focus). One is made per opening; it deletes itself when its window ends.
//
//   CPopToolBar::Open(owner, toolButtonScreenRect, ops);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/window_impl_base.h"

namespace Lumoba::UI {
class List;
class Option;
}  // namespace Lumoba::UI

namespace Lumoba::Dialog {

// What the pop-up asks of the main window.
struct ToolBarOperations {
    // The pinned mask: bit i set while tool i is pinned.
    std::function<std::uint32_t()> pinnedMask;
    // Pins (true) or unpins tool `index`.
    std::function<void(int index, bool pinned)> setPinned;
    // Runs the action of tool `index`.
    std::function<void(int index)> run;
    // The pop-up ended (whichever way): the tool button is no longer ticked.
    std::function<void()> ended;
};

class CPopToolBar : public UI::WindowImplBase {
  public:
    // The pop-up's row height and the gap below the tool button.
    static constexpr int kRowHeight = 25;
    static constexpr int kGapBelowButton = 2;

    // Opens the pop-up with its right edge at the right of `button` (the tool
    // button's rectangle in screen coordinates), 2 pixels below it. Throws
    // LayoutError.
    static CPopToolBar* Open(GtkWindow* owner, UI::Rect button, ToolBarOperations ops);
    // Where a pop-up of `width` opens for that button.
    static UI::Point PlacementFor(UI::Rect button, int width);

    std::string GetWindowClassName() const override { return "PopToolBar"; }
    std::string GetSkinFile() const override { return "pop_tool_bar.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    void OnKillFocus() override;
    void OnFinalMessage() override;
    ~CPopToolBar() override;

    // The check boxes are live (after "windowinit").
    bool IsReady() const { return ready_; }
    bool ClosesOnFocusLoss() const { return closeOnFocusLoss_; }
    // The check box of row `index`, or nullptr.
    UI::Option* CheckBoxOf(int index) const;
    UI::List* MainList() const { return list_; }

  private:
    CPopToolBar(UI::Rect button, ToolBarOperations ops);
    void AddRows();
    void OnWindowInit();
    void RunTool(int index);
    void OnCheckBox(UI::Control* box, bool selected);
    // The <Default name="..." value="..."/> attribute lists of the layout file.
    void ReadDefaultAttributes();
    const std::string& DefaultAttributes(std::string_view className) const;

    UI::Rect button_;
    ToolBarOperations ops_;
    UI::List* list_ = nullptr;
    std::vector<UI::Option*> checkBoxes_;
    std::vector<std::pair<std::string, std::string>> defaults_;
    bool ready_ = false;
    bool closeOnFocusLoss_ = true;
    bool closing_ = false;
    // Reset when the object goes, so a tool that ends this window while it runs
    // is noticed afterwards.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Lumoba::Dialog
