#pragma once
// Page synchronisation of split screen: the current pages of the left and the
// right strip become a pair whose input is mirrored to each other (each tab's web
// window is sent 1263 with the other's window). The toolbar's "页面同步" pairs
// the pages shown now, ending a pair made before; closing split screen ends it.
// Every change is told to the user with the two pages' titles.
#include <functional>
#include <string>

#include "platform/window_types.h"

namespace Lumoba::Frame {

struct PageSyncPage {
    Platform::HWND window = 0;  // 0 when the tab has no registered window
    std::string title;
};

class PageSync {
  public:
    static constexpr const char* kSplitScreenOffText = "<c #666666>请先开启分屏， 再点击同步</c>";

    // `show` shows a message (the program's markup); `send` tells web window `to`
    // its partner `partner` with 1263, on or off.
    using ShowMessage = std::function<void(const std::string& markup)>;
    using SendPartner = std::function<void(Platform::HWND to, Platform::HWND partner, bool on)>;
    PageSync(ShowMessage show, SendPartner send);

    // The toolbar item: with split screen off, the hint and nothing else;
    // otherwise an existing pair is ended and `left` and `right` are paired,
    // with one notice that tells the new pair.
    void SwitchOn(bool splitScreen, const PageSyncPage& left, const PageSyncPage& right);
    // Ends the pair, when there is one (split screen closes).
    void SwitchOff();

    // Both pages of a pair are remembered (each window non-zero).
    bool IsOn() const { return left_.window != 0 && right_.window != 0; }
    const PageSyncPage& left() const { return left_; }
    const PageSyncPage& right() const { return right_; }

    // The on and off messages with the two titles (left, right), which are shown
    // as text, never as markup.
    static std::string OnText(const std::string& left, const std::string& right);
    static std::string OffText(const std::string& left, const std::string& right);

  private:
    // Forgets the pair and tells its pages, without a notice.
    void EndPair();

    ShowMessage show_;
    SendPartner send_;
    PageSyncPage left_;
    PageSyncPage right_;
};

}  // namespace Lumoba::Frame
