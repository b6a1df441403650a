#include "frame/page_sync.h"

#include <glib.h>

namespace Lumoba::Frame {

namespace {

// A title goes into the message as text: a "<" that would open a tag of the
// message markup is followed by a word joiner (U+2060), which the markup does
// not take as a tag and which is not seen.
std::string AsText(const std::string& title) {
    std::string out;
    out.reserve(title.size());
    for (char c : title) {
        out += c;
        if (c == '<') out += "\u2060";
    }
    return out;
}

std::string Framed(const std::string& left, const std::string& right, const char* tail) {
    return "<c #666666>\"<b>" + AsText(left) + "</b>\"与\"<b>" + AsText(right) + "</b>\", " + tail +
           "</c>";
}

}  // namespace

PageSync::PageSync(ShowMessage show, SendPartner send)
    : show_(std::move(show)), send_(std::move(send)) {}

std::string PageSync::OnText(const std::string& left, const std::string& right) {
    return Framed(left, right, "开启分屏同步模式");
}

std::string PageSync::OffText(const std::string& left, const std::string& right) {
    return Framed(left, right, "退出分屏同步模式");
}

void PageSync::SwitchOn(bool splitScreen, const PageSyncPage& left, const PageSyncPage& right) {
    if (!splitScreen) {
        if (show_) show_(kSplitScreenOffText);
        return;
    }
    SwitchOff();
    left_ = left;
    right_ = right;
    if (show_) show_(OnText(left_.title, right_.title));
    if (send_) {
        if (left_.window) send_(left_.window, right_.window, true);
        if (right_.window) send_(right_.window, left_.window, true);
    }
    g_debug("page synchronisation on: windows %llx and %llx",
            static_cast<unsigned long long>(left_.window),
            static_cast<unsigned long long>(right_.window));
}

void PageSync::SwitchOff() {
    if (!IsOn()) {
        left_ = {};
        right_ = {};
        return;
    }
    const PageSyncPage left = left_, right = right_;
    left_ = {};
    right_ = {};
    if (show_) show_(OffText(left.title, right.title));
    if (send_) {
        send_(left.window, right.window, false);
        send_(right.window, left.window, false);
    }
    g_debug("page synchronisation off");
}

}  // namespace Lumoba::Frame
