/*
 * Builds the message window whose callback logs each message into received and returns answer. For
 * WM_COPYDATA it copies dwData and the cbData bytes out of the COPYDATASTRUCT and zeroes lParam,
 * so logged copy-data messages compare as 0 rather than by address. A flush message runs onFlush
 * before being logged.
 */
#include "recording_frame.h"

#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Test {

RecordingFrame::RecordingFrame() {
    hwnd_ = Platform::CreateMessageWindow(
        [this](Platform::HWND, Platform::UINT msg, Platform::WPARAM w, Platform::LPARAM l) {
            ReceivedMessage m{msg, w, l, 0, {}};
            if (msg == Platform::WM_COPYDATA) {
                const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(l);
                m.lParam = 0;
                m.dwData = cds->dwData;
                // With cbData 0 the payload stays empty and lpData is never read.
                if (cds->cbData)
                    m.payload.assign(static_cast<const char*>(cds->lpData), cds->cbData);
            }
            if (msg == Protocol::WM_LUMOBA_FLUSH_SETTINGS && onFlush) onFlush();
            received.push_back(std::move(m));
            return answer;
        });
}

RecordingFrame::~RecordingFrame() { Platform::DestroyMessageWindow(hwnd_); }

}  // namespace Lumoba::Test
