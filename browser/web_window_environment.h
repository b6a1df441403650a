#pragma once
// What the web windows of a browser process share: the web context (website data,
// script bridge), the view settings, the icon downloader and the downloads.
#include <webkit2/webkit2.h>

namespace Lumoba::Web {

class PageIconFetcher;
class WBDownLoadManager;

struct WebWindowEnvironment {
    WebKitWebContext* context = nullptr;  // required
    WebKitSettings* settings = nullptr;   // nullptr: WebKit's defaults
    PageIconFetcher* icons = nullptr;     // nullptr: every page reports "no icon"
    bool watchHangs = true;               // register the windows with the hung-page watch
    // Takes the frame's answers about downloads; nullptr: they are ignored.
    WBDownLoadManager* downloads = nullptr;
    // The web context of the home tab's hidden login browser (its pages get the
    // login bridge, CTest); nullptr: the home tab has no hidden login browser.
    WebKitWebContext* loginContext = nullptr;
};

}  // namespace Lumoba::Web
