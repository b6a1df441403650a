#include "browser/web_input_translator.h"

#include <glib.h>

#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Web {

using namespace Utils;

using namespace Platform;
namespace P = Protocol;

WebInputTranslator::WebInputTranslator(HWND frameWindow, int tabId, std::function<void()> reload)
    : frameWindow_(frameWindow), tabId_(tabId), reload_(std::move(reload)) {}

bool WebInputTranslator::OnKeyPress(const KeyStroke& key) {
    if (key.vk == 0) return false;
    const bool current =
        SendMessage(frameWindow_, P::WM_LUMOBA_IS_CURRENT_TAB, static_cast<WPARAM>(tabId_), 0) != 0;
    if (current) {
        if (key.vk == kVkN && (key.flags & kShortcutCtrl)) {
            return SendMessage(frameWindow_, P::WM_LUMOBA_KEY_COMMAND, key.vk, P::kKeyNewTab) == 0;
        }
        if (key.vk == kVkF5 && !(key.flags & kShortcutCtrl)) {
            if (reload_) reload_();
            return true;
        }
    }
    if (const auto command = hotKeys_.Translate(key)) {
        return SendMessage(frameWindow_, P::WM_LUMOBA_KEY_COMMAND, command->vk, command->command) ==
               0;
    }
    return false;
}

bool WebInputTranslator::OnScroll(double x, double y, int width, int height, int delta, int rootX,
                                  int rootY, unsigned flags) {
    const bool inside = x >= 0 && y >= 0 && x < width && y < height;
    if (inside) return false;
    // As a wheel message: the signed distance (120 per notch) in the high word,
    // the key state in the low word; the screen point in lParam.
    const auto distance = static_cast<std::uint16_t>(static_cast<std::int16_t>(delta * 120));
    std::uint16_t keys = 0;
    if (flags & kShortcutCtrl) keys |= 0x0008;
    if (flags & kShortcutShift) keys |= 0x0004;
    const WPARAM wParam = (static_cast<WPARAM>(distance) << 16) | keys;
    SendMessage(frameWindow_, WM_MOUSEWHEEL, wParam,
                MAKELPARAM(static_cast<std::uint16_t>(rootX), static_cast<std::uint16_t>(rootY)));
    return true;
}

void WebInputTranslator::OnButtonPress(unsigned button) {
    if (button == 1) SendMessage(frameWindow_, P::WM_LUMOBA_PAGE_MOUSE_DOWN, 0, 0);
}

void WebInputTranslator::SetFullscreenMouse(bool on) {
    fullscreenMouse_ = on;
    inNoticeBand_ = false;
}

void WebInputTranslator::OnPointerMotion(double y) {
    if (!fullscreenMouse_) return;
    const bool inBand = y < kFullscreenNoticeBand;
    // Once per entry into the band: every motion event would be a round trip to
    // the frame while the notice is already showing.
    if (inBand && !inNoticeBand_) {
        g_debug("tab %d: pointer at the top of the full-screen page: notice", tabId_);
        SendMessage(frameWindow_, P::WM_LUMOBA_FULLSCREEN_NOTICE, 0, 0);
    }
    inNoticeBand_ = inBand;
}

}  // namespace Lumoba::Web
