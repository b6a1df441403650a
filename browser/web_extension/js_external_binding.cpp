/*
 * Installs a frozen window.external in a frame's script context, with one method for each name the
 * bridge object answers to. Every method goes through one native entry point, which receives the
 * id, the argument count and the first two arguments. The native side checks the count against the
 * table, asks the frame's mayCall, converts the arguments to UTF-8 text and calls
 * BridgeObject::Invoke. Failures become page exceptions, and results return as a string, a boolean
 * or undefined.
 */
#include "browser/web_extension/js_external_binding.h"

#include <glib.h>

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "browser/web_extension/bridge_text.h"

namespace Lumoba::Web {

namespace {

// Builds the external object around one native entry point. It runs when the
// window object is new, before any page script, so the built-ins it uses are the
// original ones; the length guard keeps giant strings away from the native side,
// which would otherwise copy them whole before it could refuse them.
constexpr const char* kFactorySource = R"JS((function (invoke, names, ids, cap) {
  'use strict';
  const RangeErr = RangeError, define = Object.defineProperty, apply = Reflect.apply;
  const wellFormed = String.prototype.toWellFormed;
  // Lone surrogates have no UTF-8 form; they become U+FFFD here.
  const text = (x) => (typeof x === 'string' && wellFormed ? apply(wellFormed, x, []) : x);
  const external = {};
  for (let i = 0; i < names.length; i++) {
    const id = Number(ids[i]);
    const method = function () {
      const a = arguments[0], b = arguments[1];
      if ((typeof a === 'string' && a.length > cap) || (typeof b === 'string' && b.length > cap))
        throw new RangeErr(names[i] + ': argument too long');
      return invoke(id, arguments.length, text(a), text(b));
    };
    define(method, 'name', {value: names[i]});
    define(external, names[i], {value: method, enumerable: true});
  }
  return Object.freeze(external);
}))JS";

// Native state of one installed object. The entry function owns it, and DestroyBinding deletes it.
// The borrowed BridgeObject must outlive that function.
struct FrameBinding {
    const BridgeObject* object;
    std::function<bool()> mayCall;
};

void DestroyBinding(gpointer data) { delete static_cast<FrameBinding*>(data); }

// Gives the name used in error messages. An id the table lacks falls back to "external".
std::string_view MethodName(const BridgeObject& object, DISPID id) {
    for (const BridgeMethod& m : object.methods()) {
        if (m.dispid == id) return m.name;
    }
    return "external";
}

JSCValue* Throw(JSCContext* context, const char* errorName, const std::string& message) {
    jsc_context_throw_with_name(context, errorName, message.c_str());
    return nullptr;
}

// A page argument as bridge text; std::nullopt for a type that has no text.
std::optional<std::string> ArgumentText(JSCValue* value) {
    // Strings are read as UTF-8 bytes and repaired, so any invalid sequence that still arrives
    // becomes U+FFFD.
    if (jsc_value_is_string(value)) {
        g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
        if (!bytes) return std::nullopt;
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        return MakeValidUtf8(std::string_view(data ? data : "", size));
    }
    // Numbers and booleans pass as their script text, such as 42 as "42". Objects, null and
    // undefined have no text.
    if (jsc_value_is_number(value) || jsc_value_is_boolean(value)) {
        g_autofree char* text = jsc_value_to_string(value);
        return std::string(text ? text : "");
    }
    return std::nullopt;
}

// One page call: (dispid, argument count, first argument, second argument).
JSCValue* InvokeBridge(GPtrArray* args, gpointer userData) {
    const auto* binding = static_cast<const FrameBinding*>(userData);
    JSCContext* context = jsc_context_get_current();
    if (!context || args->len < 4) return nullptr;
    auto arg = [&](guint i) { return static_cast<JSCValue*>(g_ptr_array_index(args, i)); };
    const BridgeObject& object = *binding->object;
    // The count is the page's arguments.length. For example, OpenGame("a", "b") arrives with 2
    // against the table's 1 and is refused.
    const DISPID id = jsc_value_to_int32(arg(0));
    const int count = jsc_value_to_int32(arg(1));
    const std::string name(MethodName(object, id));

    // A negative count is refused before the cast to size_t, which would turn it into a huge
    // number.
    if (count < 0 || !object.Accepts(id, static_cast<std::size_t>(count))) {
        return Throw(context, "Error", name + ": not implemented");
    }
    // The origin check runs on every call, after the table check.
    if (!binding->mayCall()) {
        return Throw(context, "Error", name + ": not available to this page");
    }
    std::vector<std::string> texts;
    // The count here is at most 2, the largest in the table, so arg(2 + i) stays within the
    // wrapper's four values.
    for (int i = 0; i < count; ++i) {
        auto text = ArgumentText(arg(2 + i));
        if (!text) {
            return Throw(context, "TypeError",
                         name + ": argument " + std::to_string(i + 1) + " must be a string");
        }
        texts.push_back(std::move(*text));
    }
    // Invoke repeats the id and count check and adds the byte limit.
    InvokeResult result = object.Invoke(id, texts);
    switch (result.status) {
        case InvokeResult::Status::NotImplemented:
            return Throw(context, "Error", name + ": not implemented");
        case InvokeResult::Status::Refused:
            return Throw(context, "RangeError", name + ": argument too long");
        case InvokeResult::Status::Ok:
            break;
    }
    // The settings text of initSet returns as a string. The flags of callRegister and addFavorite
    // return as booleans.
    if (auto* text = std::get_if<std::string>(&result.value)) {
        return jsc_value_new_string(context, text->c_str());
    }
    if (auto* flag = std::get_if<bool>(&result.value)) {
        return jsc_value_new_boolean(context, *flag);
    }
    return jsc_value_new_undefined(context);
}

// The native entry point. A call that failed inside the bridge becomes the
// page's exception: no C++ exception unwinds through the script engine.
JSCValue* invoke_cb(GPtrArray* args, gpointer userData) {
    try {
        return InvokeBridge(args, userData);
    } catch (const std::exception& e) {
        g_warning("lumoba bridge: a page call failed: %s", e.what());
    } catch (...) {
        g_warning("lumoba bridge: a page call failed");
    }
    if (JSCContext* context = jsc_context_get_current())
        return Throw(context, "Error", "external: the call failed");
    return nullptr;
}

}  // namespace

// Returns false when the factory fails to evaluate, fails to build the object or the global cannot
// be defined. The page then gets no external.
bool InstallExternal(JSCContext* context, const BridgeObject& object,
                     std::function<bool()> mayCall) {
    g_autoptr(JSCValue) factory = jsc_context_evaluate(context, kFactorySource, -1);
    if (!factory || !jsc_value_is_function(factory)) {
        jsc_context_clear_exception(context);
        return false;
    }
    auto* binding = new FrameBinding{&object, std::move(mayCall)};
    g_autoptr(JSCValue) invoke = jsc_value_new_function_variadic(
        context, nullptr, G_CALLBACK(invoke_cb), binding, DestroyBinding, JSC_TYPE_VALUE);

    // Ids travel as decimal strings, because only string arrays are built; the factory turns them
    // back with Number.
    std::vector<std::string> names, ids;
    for (const BridgeMethod& m : object.methods()) {
        // A name the object does not answer to stays out of the page's view.
        if (!object.GetIDsOfNames(m.name)) continue;
        // For CTest this also logs one trace line per method at install time.
        names.emplace_back(m.name);
        ids.push_back(std::to_string(m.dispid));
    }
    // Builds a null-terminated pointer array over the strings. It is valid only while the vectors
    // live.
    auto strv = [](const std::vector<std::string>& v) {
        std::vector<const char*> p;
        for (const auto& s : v) p.push_back(s.c_str());
        p.push_back(nullptr);
        return p;
    };
    auto namesV = strv(names), idsV = strv(ids);
    g_autoptr(JSCValue) jsNames =
        jsc_value_new_array_from_strv(context, const_cast<char**>(namesV.data()));
    g_autoptr(JSCValue) jsIds =
        jsc_value_new_array_from_strv(context, const_cast<char**>(idsV.data()));
    // The factory compares the cap with length in UTF-16 units. Every unit becomes at least one
    // UTF-8 byte, so only texts already over the byte limit are stopped there.
    g_autoptr(JSCValue) cap =
        jsc_value_new_number(context, static_cast<double>(kMaxBridgeArgumentBytes));

    g_autoptr(JSCValue) external =
        jsc_value_function_call(factory, JSC_TYPE_VALUE, invoke, JSC_TYPE_VALUE, jsNames,
                                JSC_TYPE_VALUE, jsIds, JSC_TYPE_VALUE, cap, G_TYPE_NONE);
    if (!external || !jsc_value_is_object(external) || jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        return false;
    }
    g_autoptr(JSCValue) global = jsc_context_get_global_object(context);
    // Only the enumerable flag is given, so the property is neither writable nor configurable.
    jsc_value_object_define_property_data(global, "external", JSC_VALUE_PROPERTY_ENUMERABLE,
                                          external);
    if (jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        return false;
    }
    return true;
}

}  // namespace Lumoba::Web
