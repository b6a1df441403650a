/*
 * Keeps the left and right pages of a split-screen pair. Through the send_ callback, each page's
 * web window is told its partner with an on or off flag, and each change is shown through show_ as
 * markup. SwitchOn needs split screen; it silently ends any earlier pair, stores the new one,
 * shows one notice and sends on to each non-zero window. SwitchOff shows the off notice only for a
 * complete pair, otherwise it just forgets the halves.
 */
#include "frame/page_sync.h"

#include <glib.h>

#include "ui/markup.h"

namespace Lumoba::Frame {

namespace {

std::string Framed(const std::string& left, const std::string& right, const char* tail) {
    // Titles go through MarkupLiteral, so a title that contains markup characters appears as plain
    // text inside the grey frame.
    return "<c #666666>\"<b>" + UI::MarkupLiteral(left) + "</b>\"与\"<b>" +
           UI::MarkupLiteral(right) + "</b>\", " + tail + "</c>";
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
    // A pair made before ends quietly: the notice tells the pair that holds now.
    EndPair();
    left_ = left;
    right_ = right;
    // The notice is shown even when one window is 0, and on is sent only for a side with a window.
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
    // The text is built before EndPair, because EndPair clears the titles.
    const std::string text = OffText(left_.title, right_.title);
    EndPair();
    if (show_) show_(text);
}

void PageSync::EndPair() {
    // Copies are kept so the sends below still have the windows after the members are reset.
    const PageSyncPage left = left_, right = right_;
    left_ = {};
    right_ = {};
    // A pair with a missing window is forgotten without any messages.
    if (left.window == 0 || right.window == 0) return;
    if (send_) {
        send_(left.window, right.window, false);
        send_(right.window, left.window, false);
    }
    g_debug("page synchronisation off");
}

}  // namespace Lumoba::Frame
