#pragma once
// A stand-in for a tab process's web window inside the test process: a bus
// window that records what the tab manager sends it. Its page can be a plug of
// another process (SetPlug), which the manager then embeds like a real page.
#include <gtk/gtkx.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Testing {

struct ReceivedMessage {
    Platform::UINT msg;
    Platform::WPARAM wParam;
    Platform::LPARAM lParam;
    std::string payload;  // WM_COPYDATA only
};

class FakeWebWindow {
  public:
    FakeWebWindow() {
        hwnd_ = Platform::CreateMessageWindow(
            [this](Platform::HWND, Platform::UINT msg, Platform::WPARAM w, Platform::LPARAM l) {
                ReceivedMessage m{msg, w, l, {}};
                if (msg == Platform::WM_COPYDATA) {
                    auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(l);
                    m.lParam = static_cast<Platform::LPARAM>(cds->dwData);
                    m.payload.assign(static_cast<const char*>(cds->lpData), cds->cbData);
                }
                received.push_back(std::move(m));
                return answer;
            });
    }
    ~FakeWebWindow() { Platform::DestroyMessageWindow(hwnd_); }
    // The native window (a plug of a helper process) the page is shown in.
    void SetPlug(std::uint64_t xid) { Platform::SetNativeWindowId(hwnd_, xid); }
    FakeWebWindow(const FakeWebWindow&) = delete;
    FakeWebWindow& operator=(const FakeWebWindow&) = delete;

    Platform::HWND hwnd() const { return hwnd_; }
    // Messages of one kind (copy-data: of code `wParam` when given).
    std::vector<ReceivedMessage> Of(Platform::UINT msg, long long wParam = -1) const {
        std::vector<ReceivedMessage> out;
        for (const auto& m : received)
            if (m.msg == msg && (wParam < 0 || m.wParam == static_cast<Platform::WPARAM>(wParam)))
                out.push_back(m);
        return out;
    }

    std::vector<ReceivedMessage> received;
    // What the window answers to every message.
    Platform::LRESULT answer = 0;

  private:
    Platform::HWND hwnd_ = 0;
};

}  // namespace Lumoba::Testing
