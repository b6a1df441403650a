#pragma once
// TabEntry: one row of the tab table, the tab's web window (in its browser
// process) and its shared record.
#include <memory>

#include "frame/c_tab_data.h"
#include "platform/window_types.h"

namespace Lumoba::Frame {

struct TabEntry {
    Platform::HWND webWindow = 0;
    std::shared_ptr<CTabData> data;
};

}  // namespace Lumoba::Frame
