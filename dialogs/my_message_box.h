#pragma once
// The general modal message box (layout "dlg_prompt.xml").
//
//   int result = -1;
//   MyMessageBox box(owner, 1, "<c #666666>确定吗？</c>", &result, 1);
//   // result: 0 OK, 1 Cancel, unchanged when the box was closed otherwise
//
// `type` picks the page of the button row "switch": 0 a single OK, 1 OK and
// Cancel, 2 a notice. `flag` non-zero shows the information symbol (page 0 of
// "switchBtn"), zero the question symbol. The text may use the inline markup.
// Constructing the box shows it and returns when it has closed. A layout
// problem throws Lumoba::UI::LayoutError.
#include <string>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class MyMessageBox : public UI::WindowImplBase {
  public:
    MyMessageBox(GtkWindow* owner, int type, std::string text, int* result, int flag);

    std::string GetWindowClassName() const override { return "MyMessageBox"; }
    std::string GetSkinFile() const override { return "dlg_prompt.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;

  private:
    void Finish(int value);

    int type_;
    std::string text_;
    int* result_;
    int flag_;
};

}  // namespace Lumoba::Dialog
