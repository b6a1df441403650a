#pragma once
// What a new web thread is given: the tab, the address to open, the window to
// live in and, for an account's page, the credentials to type in.
#include <memory>
#include <string>

#include "app/login_info.h"
#include "platform/window_types.h"

namespace Lumoba::App {

struct WebThreadParam {
    WebThreadParam() = default;
    WebThreadParam(const WebThreadParam& other) { *this = other; }
    WebThreadParam& operator=(const WebThreadParam& other) {
        if (this == &other) return *this;
        tabId = other.tabId;
        url = other.url;
        extraArg = other.extraArg;
        parentWindow = other.parentWindow;
        window = other.window;
        displayIndex = other.displayIndex;
        loginInfo = other.loginInfo ? std::make_unique<LoginInfo>(*other.loginInfo) : nullptr;
        hasLogin = other.hasLogin;
        return *this;
    }
    WebThreadParam(WebThreadParam&&) = default;
    WebThreadParam& operator=(WebThreadParam&&) = default;

    int tabId = -1;
    std::string url;
    std::string extraArg;
    Platform::HWND parentWindow = 0;  // the main frame window
    Platform::HWND window = 0;        // the web core window, 0 until it exists
    int displayIndex = -1;            // the tab whose page opened this one, or -1
    std::unique_ptr<LoginInfo> loginInfo;
    bool hasLogin = false;
};

}  // namespace Lumoba::App
