#pragma once
// ToolBox: the main window's tool button ("optionTool") and what hangs on it.
// Ticking the button opens the tool pop-up (dialogs/c_pop_tool_bar.h) under it;
// the pop-up runs a tool through the window's toolbar action of the tool's name
// and pins tools on the shortcut strip (shortcut_pins.h), whose buttons the
// window runs by their tooltip. When the pop-up ends the button is unticked.
//
//   ToolBox tools(frame);   // after frame.Create
//   tools.Install();
#include <glib.h>

#include <memory>
#include <optional>

#include "frame/shortcut_pins.h"
#include "ui/rect.h"

namespace Lumoba::Dialog {
class CPopToolBar;
}

namespace Lumoba::Frame {

class CMainFrame;

class ToolBox {
  public:
    explicit ToolBox(CMainFrame& frame);
    ~ToolBox();
    ToolBox(const ToolBox&) = delete;
    ToolBox& operator=(const ToolBox&) = delete;

    // Takes the tool button's changes.
    void Install();
    // Opens the pop-up (nothing when one is open); nullptr when it cannot be made.
    Dialog::CPopToolBar* OpenPopup();
    // The open pop-up, or nullptr.
    Dialog::CPopToolBar* Popup() const { return popup_; }
    ShortcutPins& Pins() { return pins_; }

  private:
    void OnToolButton(bool ticked);
    void PopupEnded();
    void UntickButton();
    // The tool button's rectangle in screen coordinates.
    std::optional<UI::Rect> ButtonOnScreen() const;

    CMainFrame& frame_;
    ShortcutPins pins_;
    Dialog::CPopToolBar* popup_ = nullptr;
    gint64 endedAt_ = 0;          // monotonic time the last pop-up ended
    bool endedOnButton_ = false;  // ... with the pointer on the tool button
    int subscription_ = 0;
};

}  // namespace Lumoba::Frame
