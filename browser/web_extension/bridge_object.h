#pragma once
// The object behind a page's window.external: looks a method up by name and
// carries out a call with already converted text arguments, turning it into the
// request to the main frame window.
//
// CExternalCall and CTest differ only in their tables. Calls are synchronous: a
// request returns once the frame has handled it (or released it early).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "browser/web_extension/bridge_method.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

struct InvokeResult {
    enum class Status {
        Ok,
        NotImplemented,  // unknown id, or an argument count the table does not have
        Refused,         // an argument over kMaxBridgeArgumentBytes
    };
    Status status = Status::NotImplemented;
    // Nothing for calls without a result; text for "initSet"; a flag for "callRegister"
    // and "addFavorite".
    std::variant<std::monostate, std::string, bool> value;
};

class BridgeObject {
  public:
    virtual ~BridgeObject() = default;
    BridgeObject(const BridgeObject&) = delete;
    BridgeObject& operator=(const BridgeObject&) = delete;

    // The dispatch id of `name` (exact, case-sensitive); std::nullopt when unknown.
    virtual std::optional<DISPID> GetIDsOfNames(std::string_view name) const;
    // True when the table has `dispid` with `argumentCount` arguments.
    bool Accepts(DISPID dispid, std::size_t argumentCount) const;
    // Carries out a call. Nothing is sent unless the status is Ok.
    InvokeResult Invoke(DISPID dispid, std::span<const std::string> arguments) const;

    std::span<const BridgeMethod> methods() const { return methods_; }
    Platform::HWND frameWindow() const { return frameWindow_; }

  protected:
    // Also makes `frameWindow` the process's target of Core_ClientCall: a web
    // process holds one bridge object, whichever its kind.
    BridgeObject(std::span<const BridgeMethod> methods, Platform::HWND frameWindow);

  private:
    const BridgeMethod* Find(DISPID dispid) const;

    std::span<const BridgeMethod> methods_;
    Platform::HWND frameWindow_;
};

}  // namespace Lumoba::Web
