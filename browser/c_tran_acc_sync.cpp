#include "browser/c_tran_acc_sync.h"

#include <glib.h>

#include "app/sync_shared_memory.h"
#include "platform/message_bus.h"
#include "platform/message_table.h"
#include "platform/protocol.h"

namespace Lumoba::Web {

using namespace Platform;
namespace P = Protocol;

CTranAccSync::CTranAccSync(std::unique_ptr<App::SyncSharedMemory> record)
    : record_(std::move(record)) {}

CTranAccSync::~CTranAccSync() = default;

bool CTranAccSync::TranslateMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != P::kWmChar && msg != P::kWmMouseMove && msg != P::kWmLButtonDown &&
        msg != P::kWmLButtonDblClk)
        return false;
    if (!record_ || !target_) return false;
    const auto forwarding = record_->Forwarding();
    if (!forwarding) {
        // The record's lock was not had in time: mirroring is skipped, the page
        // keeps working.
        if (!lockWarned_) g_warning("page synchronisation: the shared record stays locked");
        lockWarned_ = true;
        return false;
    }
    if (*forwarding) return false;  // a mirrored event replayed in this page
    if (!record_->SetForwarding(true)) return false;
    bool sent = Send(msg, wParam, lParam);
    if (sent && msg == P::kWmLButtonDown) sent = Send(P::kWmLButtonUp, 0, lParam);
    record_->SetForwarding(false);
    return sent;
}

bool CTranAccSync::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!target_) return false;
    LRESULT result = 0;
    if (SendMessageTimeout(target_, msg, wParam, lParam, SMTO_ABORTIFHUNG, kMirrorSendTimeoutMs,
                           &result) != 0)
        return true;
    // Gone (closed, crashed) or not answering: one failed send ends the mirroring,
    // so a lost partner costs no further sends.
    g_message("page synchronisation: the partner page does not take input; mirroring stops");
    target_ = 0;
    return false;
}

}  // namespace Lumoba::Web
