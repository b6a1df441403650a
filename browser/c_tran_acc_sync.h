#pragma once
// CTranAccSync: mirrors the input of a synchronised page (split screen's page
// synchronisation, message 1263) to its partner page in the other tab process.
// The web window hands it each character typed into its page (kWmChar) and each
// pointer move and left press (kWmMouseMove, kWmLButtonDown) as window messages
// with page coordinates; it sends them to the partner's web window, which
// replays them into its own page.
//
// A replayed event is the partner's input too, and the partner mirrors its own
// input back: the shared `forwarding` flag (app/sync_shared_memory.h) is 1 while
// a message is being sent, and a translator that sees it set lets the event pass
// without mirroring it. The send waits for the partner's replay, so the flag
// covers it.
//
// A left press is sent as a whole click (press, then release); the release of
// the real click is therefore not sent again (the partner page would see two
// releases). A partner that is gone, or does not answer within
// kMirrorSendTimeoutMs, ends the mirroring at that first failed send.
#include <memory>

#include "platform/window_types.h"

namespace Lumoba::App {
class SyncSharedMemory;
}

namespace Lumoba::Web {

inline constexpr Platform::UINT kMirrorSendTimeoutMs = 1000;

class CTranAccSync {
  public:
    // Without a record (it could not be opened) nothing is mirrored.
    explicit CTranAccSync(std::unique_ptr<App::SyncSharedMemory> record);
    ~CTranAccSync();
    CTranAccSync(const CTranAccSync&) = delete;
    CTranAccSync& operator=(const CTranAccSync&) = delete;

    // The partner's web window (0: none).
    void Bind(Platform::HWND partner) { target_ = partner; }
    Platform::HWND target() const { return target_; }

    // One input message of this page; mirrored when it is one of the mirrored
    // kinds, a partner is bound and the message is not itself a mirrored one.
    // The page always gets the event as well. True when it was sent.
    bool TranslateMessage(Platform::UINT msg, Platform::WPARAM wParam, Platform::LPARAM lParam);

  private:
    bool Send(Platform::UINT msg, Platform::WPARAM wParam, Platform::LPARAM lParam);

    std::unique_ptr<App::SyncSharedMemory> record_;
    Platform::HWND target_ = 0;
    bool lockWarned_ = false;
};

}  // namespace Lumoba::Web
