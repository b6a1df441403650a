#include "browser/web_extension/bridge_object.h"

#include <glib.h>

#include <algorithm>

#include "app/core_client_call.h"
#include "browser/web_extension/bridge_text.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "platform/registry.h"
#include "stores/settings_page.h"
#include "stores/settings_table.h"

namespace Lumoba::Web {

namespace {

using App::Core_ClientCall;
namespace P = Lumoba::Protocol;

constexpr std::string_view kRegistryKey = "Software\\Lumoba";
constexpr std::string_view kFirstRunValue = "IsFirst";

// "initSet": the main window writes the settings file, then the file is read.
// When the frame could not write it (answer 0) or does not answer (gone, or busy
// beyond the bus), the file holds the last written settings, which is still the
// best answer the page can get.
std::string ReadSettings(Platform::HWND frame) {
    if (Platform::SendMessage(frame, P::WM_LUMOBA_FLUSH_SETTINGS, 0, 0) != 1)
        g_message(
            "settings file not written by the main window; the page gets the last "
            "written settings");
    return Utils::ReadSettingsForPage(Platform::ProgramDataFolder() / "settings.xml",
                                      Utils::g_settingsTable);
}

// "callRegister": true exactly once per user. The flag is reported as set only
// when it could be stored, so an unwritable store never answers true twice.
bool TakeFirstRunFlag() {
    auto key = Platform::RegistryKey::Create(Platform::HKEY_CURRENT_USER, kRegistryKey);
    if (!key) return false;
    if (key->ReadDword(kFirstRunValue).value_or(0) != 0) return false;
    return key->WriteDword(kFirstRunValue, 1);
}

}  // namespace

BridgeObject::BridgeObject(std::span<const BridgeMethod> methods, Platform::HWND frameWindow)
    : methods_(methods), frameWindow_(frameWindow) {
    Core_ClientCall::GetInstance()->frameWindow = frameWindow;
}

std::optional<DISPID> BridgeObject::GetIDsOfNames(std::string_view name) const {
    auto it = std::find_if(methods_.begin(), methods_.end(),
                           [&](const BridgeMethod& m) { return m.name == name; });
    if (it == methods_.end()) return std::nullopt;
    return it->dispid;
}

const BridgeMethod* BridgeObject::Find(DISPID dispid) const {
    auto it = std::find_if(methods_.begin(), methods_.end(),
                           [&](const BridgeMethod& m) { return m.dispid == dispid; });
    return it == methods_.end() ? nullptr : &*it;
}

bool BridgeObject::Accepts(DISPID dispid, std::size_t argumentCount) const {
    const BridgeMethod* m = Find(dispid);
    return m && static_cast<std::size_t>(m->argumentCount) == argumentCount;
}

InvokeResult BridgeObject::Invoke(DISPID dispid, std::span<const std::string> arguments) const {
    InvokeResult result;
    const BridgeMethod* m = Find(dispid);
    if (!m || static_cast<std::size_t>(m->argumentCount) != arguments.size()) return result;
    for (const std::string& a : arguments) {
        if (a.size() > kMaxBridgeArgumentBytes) {
            result.status = InvokeResult::Status::Refused;
            return result;
        }
    }
    result.status = InvokeResult::Status::Ok;

    Core_ClientCall& client = *Core_ClientCall::GetInstance();
    switch (m->action) {
        case BridgeAction::CopyDataText:
            client.SendBridgeText(m->code, arguments[0]);
            break;
        case BridgeAction::AccountCommand:
            client.SendBridgeCommand(m->code);
            break;
        case BridgeAction::ShowLogin:
            if (client.frameWindow) {
                Platform::SendMessage(client.frameWindow, P::WM_LUMOBA_SHOW_LOGIN, 0, 0);
            }
            break;
        case BridgeAction::ReadSettings:
            result.value = ReadSettings(client.frameWindow);
            break;
        case BridgeAction::FirstRunFlag:
            result.value = TakeFirstRunFlag();
            break;
        case BridgeAction::AddFavorite:
            // The main window answers 1 once the user confirmed and the favourite
            // was written.
            result.value = client.AddFavorite(arguments[0], arguments[1]) == 1;
            break;
    }
    return result;
}

}  // namespace Lumoba::Web
