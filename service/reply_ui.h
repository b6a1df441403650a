#pragma once
// What the reply dispatcher needs from the user interface.
#include <string>

namespace Lumoba::Service {

class IReplyUi {
  public:
    virtual ~IReplyUi() = default;
    // Shows a modal message box on the main window; `text` carries colour markup.
    virtual void ShowMessageBox(const std::string& text) = 0;
};

}  // namespace Lumoba::Service
