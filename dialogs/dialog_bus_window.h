#pragma once
// A dialog's window on the message bus: the handle that the main window and the
// hidden sign-in browser (another process) send their answers to. It is
// registered when made and unregistered when destroyed, so an answer for a
// dialog that has gone is answered 0 by the bus and never reaches the dialog.
#include "platform/message_bus.h"

namespace Lumoba::Dialog {

class DialogBusWindow {
  public:
    explicit DialogBusWindow(Platform::WindowProc proc)
        : hwnd_(Platform::CreateMessageWindow(std::move(proc))) {}
    ~DialogBusWindow() { Close(); }
    DialogBusWindow(const DialogBusWindow&) = delete;
    DialogBusWindow& operator=(const DialogBusWindow&) = delete;

    Platform::HWND Handle() const { return hwnd_; }
    // Unregisters the window now (messages from then on are answered 0).
    void Close() {
        if (hwnd_) Platform::DestroyMessageWindow(hwnd_);
        hwnd_ = 0;
    }

  private:
    Platform::HWND hwnd_;
};

}  // namespace Lumoba::Dialog
