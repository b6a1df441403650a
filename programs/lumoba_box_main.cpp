// LumobaBox: the browser. One executable, several roles decided by the command
// line: the main window, or the browser process of one tab.
#include "app/entry_point.h"
#include "browser/browser_process.h"
#include "frame/main_role.h"

int main(int argc, char** argv) {
    Lumoba::Frame::RegisterMainRole();
    Lumoba::Web::RegisterBrowserRole();
    return Lumoba::App::LumobaBoxMain(argc, argv);
}
