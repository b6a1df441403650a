#pragma once
// A modeless dialog that deletes itself when its window ends, and that may run
// nested main loops (message boxes, sends that wait for another process) in its
// handlers. The window can end during such a loop (an answer closes it); the
// object then stays until the outermost nested call has returned, so no
// handler ever returns into freed memory. After a nested call reports that the
// window is gone, the handler must return at once.
#include <functional>
#include <string>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class SelfDeletingDialog : public UI::WindowImplBase {
  public:
    void OnFinalMessage() final;

  protected:
    // The window has ended (the controls are gone); the object goes soon.
    virtual void OnWindowGone() {}
    bool IsGone() const { return gone_; }
    // The window is being destroyed or gone: its controls send their last
    // notifications (an entry losing the focus) that must not start anything.
    bool IsGoing() const;
    // Runs `call`; false when the window ended meanwhile.
    bool Nested(const std::function<void()>& call);
    // A MyMessageBox over this window (see my_message_box.h); false when the
    // window ended while it was open.
    bool Box(int type, const std::string& text, int flag, int* result = nullptr);

  private:
    static gboolean delete_idle_cb(gpointer self);

    int depth_ = 0;
    bool gone_ = false;
    bool deletePending_ = false;
};

// "<c #666666>text</c>": the grey markup of the dialogs' messages.
std::string GreyText(const std::string& text);

}  // namespace Lumoba::Dialog
