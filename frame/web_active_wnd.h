#pragma once
// The tab-move window ("Web_ActiveWnd.xml"): a small tool window that a tab
// being dragged between the strips will use. It has no behaviour of its own and
// stays hidden until then.
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {

class WebActiveWnd : public UI::WindowImplBase {
  public:
    std::string GetWindowClassName() const override { return "Web_ActiveWnd"; }
    std::string GetSkinFile() const override { return "Web_ActiveWnd.xml"; }
};

}  // namespace Lumoba::Frame
