#pragma once
// The reply dispatcher's user interface in the main process: service error
// replies are shown in a message box on the main window.
#include <gtk/gtk.h>

#include <functional>

#include "service/reply_ui.h"

namespace Lumoba::Frame {

class FrameReplyUi : public Service::IReplyUi {
  public:
    // `owner` gives the window the box is modal for (may return nullptr).
    explicit FrameReplyUi(std::function<GtkWindow*()> owner) : owner_(std::move(owner)) {}
    void ShowMessageBox(const std::string& text) override;

  private:
    std::function<GtkWindow*()> owner_;
};

}  // namespace Lumoba::Frame
