#pragma once
// CTabData: the main process's record of one tab, shared by the tab table and
// whatever still looks at the tab while it is being closed.
#include <string>

namespace Lumoba::Frame {

class CMyTab;

struct CTabData {
    // The tab's address, and whether it came from a completed navigation (true)
    // or from an address-change report (false).
    std::string url;
    bool urlFromNavigation = true;
    bool backEnabled = false;
    bool forwardEnabled = false;
    // Speed gear: 0 off, 1..5 levels.
    int gearLevel = 0;
    bool gearOn = true;
    // The button that shows the tab (owned by its strip), or null.
    CMyTab* tabButton = nullptr;
    // True when the page finished loading.
    bool loaded = true;
    int id = -1;
    // The path of the page's cached icon file; empty for the default icon.
    std::string iconFile;
    // The tab's process went away while the tab was open: its page area shows
    // the page-gone notice until it is reloaded or closed.
    bool pageGone = false;
};

}  // namespace Lumoba::Frame
