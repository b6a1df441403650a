/*
 * Runs the login world's side of a page. A script evaluated in that world's context defines a
 * lumobaLoginForms object whose functions list the inputs, fill them, and read an origin, the
 * title and the address. PageForms holds the context, installs that object on first use and caches
 * it. Every call goes through Invoke, which logs and clears a pending script exception and turns
 * it into a missing result. Fill's document index points into the documents saved by the latest
 * list of the same script object, so List must run before Fill.
 */
#include "browser/web_extension/page_forms.h"

#include <glib.h>

namespace Lumoba::Web::LoginForms {

namespace {

// Defines lumobaLoginForms once per document of the login world. Elements are
// looked up before any value is set: a page handler of the "input" event could
// otherwise move the inputs under the fill.
std::string ApiScript() {
    // The C++ limits are spliced into the script so that a listing it produces never exceeds what
    // ParseFormDocuments accepts. walk visits the top document first, then frames depth-first in
    // document order. It skips a frame whose contentDocument is null or throws, and it stops at
    // MAX_DOCS documents or at nesting depth 4.
    return R"JS(
(function () {
  if (globalThis.lumobaLoginForms) return;
  const MAX_DOCS = )JS" +
           std::to_string(kMaxDocuments) + R"JS(, MAX_INPUTS = )JS" +
           std::to_string(kMaxInputsPerDocument) + R"JS(, MAX_VALUE = )JS" +
           std::to_string(kMaxValueChars) + R"JS(;
  const MAX_DEPTH = 4, MAX_NAME = 200;
  let listed = [];
  function originOf(doc) {
    try { const w = doc.defaultView; return w ? String(w.origin) : 'null'; } catch (e) { return 'null'; }
  }
  function walk(doc, depth) {
    if (!doc || listed.length >= MAX_DOCS) return;
    listed.push(doc);
    if (depth >= MAX_DEPTH) return;
    for (const f of doc.querySelectorAll('iframe, frame')) {
      let inner = null;
      try { inner = f.contentDocument; } catch (e) { inner = null; }
      walk(inner, depth + 1);
    }
  }
  function text(v, max) { return v == null ? '' : String(v).slice(0, max); }
  function list(withValues) {
    listed = [];
    walk(document, 0);
    return JSON.stringify(listed.map(doc => ({
      origin: originOf(doc),
      inputs: Array.prototype.slice.call(doc.getElementsByTagName('input'), 0, MAX_INPUTS).map(el => ({
        type: text(el.type, MAX_NAME), name: text(el.getAttribute('name'), MAX_NAME),
        id: text(el.getAttribute('id'), MAX_NAME), value: withValues ? text(el.value, MAX_VALUE) : ''
      }))
    })));
  }
  function put(el, value) {
    el.value = value;
    el.dispatchEvent(new Event('input', {bubbles: true}));
    el.dispatchEvent(new Event('change', {bubbles: true}));
  }
  function fill(d, p, u, c, userName, passWd) {
    const doc = listed[d];
    if (!doc) return false;
    const inputs = doc.getElementsByTagName('input');
    const pw = inputs[p], user = inputs[u], confirm = c >= 0 ? inputs[c] : null;
    if (!pw || !user || (c >= 0 && !confirm)) return false;
    put(pw, passWd);
    put(user, userName);
    user.focus();
    if (confirm) { put(confirm, passWd); confirm.focus(); }
    return true;
  }
  function originOfAddress(address) {
    try { return new URL(address).origin; } catch (e) { return 'null'; }
  }
  function title() { return text(document.title, 4096); }
  function address() { return text(document.URL, 4096); }
  globalThis.lumobaLoginForms = {list, fill, originOfAddress, title, address};
})();
)JS";
}

// Logs and clears a pending exception of `context`; true when there was one.
bool TakeException(JSCContext* context, const char* what) {
    JSCException* exception = jsc_context_get_exception(context);
    if (!exception) return false;
    g_warning("lumoba login: %s failed: %s", what, jsc_exception_get_message(exception));
    // The exception is cleared after logging so that it is not reported again against the next
    // call on the same context.
    jsc_context_clear_exception(context);
    return true;
}

// jsc_value_to_string returns an allocated copy that is freed here. A null or non-string value
// yields an empty string, so a failed call reads as empty text.
std::string StringOf(JSCValue* value) {
    std::string out;
    if (value && jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        if (text) out = text;
        g_free(text);
    }
    return out;
}

}  // namespace

// The constructor takes its own reference on the context, so the caller's hold may end right after
// construction.
PageForms::PageForms(JSCContext* context) : context_(JSC_CONTEXT(g_object_ref(context))) {}

template <typename Call>
std::optional<PageForms::Value> PageForms::Invoke(const char* what, Call call) {
    // The returned value is adopted even when it is null. A call counts as failed only when it
    // left an exception, so callers still check the value itself.
    Value result(call());
    if (TakeException(context_.get(), what)) return std::nullopt;
    return result;
}

JSCValue* PageForms::Api() {
    // A failed install is not cached, so the next call evaluates the script again.
    if (api_) return api_.get();
    // Each new PageForms evaluates the script again. The script's guard keeps the first object,
    // and with it the documents saved by that object's last list.
    const std::string script = ApiScript();
    if (!Invoke("the form script",
                [&] { return jsc_context_evaluate(context_.get(), script.c_str(), -1); }))
        return nullptr;
    Value api(jsc_context_get_value(context_.get(), "lumobaLoginForms"));
    if (!api || !jsc_value_is_object(api.get())) return nullptr;
    api_ = std::move(api);
    return api_.get();
}

std::optional<std::vector<FormDocument>> PageForms::List(bool withValues) {
    JSCValue* api = Api();
    if (!api) return std::nullopt;
    auto result = Invoke("listing the inputs", [&] {
        return jsc_value_object_invoke_method(api, "list", G_TYPE_BOOLEAN,
                                              withValues ? TRUE : FALSE, G_TYPE_NONE);
    });
    if (!result) return std::nullopt;
    // The listing arrives as JSON text and is limit-checked like any other; a non-string result is
    // parsed as empty text.
    return ParseFormDocuments(StringOf(result->get()));
}

bool PageForms::Fill(const FillChoice& choice, const std::string& userName,
                     const std::string& passWd) {
    JSCValue* api = Api();
    if (!api) return false;
    // -1 stands for no confirmation input, matching the script's c >= 0 test.
    const int confirmation = choice.confirmation ? static_cast<int>(*choice.confirmation) : -1;
    auto result = Invoke("filling the inputs", [&] {
        return jsc_value_object_invoke_method(
            api, "fill", G_TYPE_INT, static_cast<int>(choice.document), G_TYPE_INT,
            static_cast<int>(choice.password), G_TYPE_INT, static_cast<int>(choice.userName),
            G_TYPE_INT, confirmation, G_TYPE_STRING, userName.c_str(), G_TYPE_STRING,
            passWd.c_str(), G_TYPE_NONE);
    });
    // Both layers must hold: the optional shows there was no exception, and the inner value shows
    // a result was returned. The script returns false when an index no longer finds an input, and
    // that also fails the fill.
    return result && *result && jsc_value_to_boolean(result->get());
}

std::string PageForms::OriginOf(const std::string& address) {
    JSCValue* api = Api();
    if (!api) return "null";
    auto result = Invoke("reading an origin", [&] {
        return jsc_value_object_invoke_method(api, "originOfAddress", G_TYPE_STRING,
                                              address.c_str(), G_TYPE_NONE);
    });
    const std::string origin = result ? StringOf(result->get()) : std::string();
    return origin.empty() ? "null" : origin;
}

// The method name doubles as the label logged on an exception; an empty string stands for any
// failure.
std::string PageForms::Text(const char* method) {
    JSCValue* api = Api();
    if (!api) return {};
    auto result =
        Invoke(method, [&] { return jsc_value_object_invoke_method(api, method, G_TYPE_NONE); });
    return result ? StringOf(result->get()) : std::string();
}

std::string PageForms::Title() { return Text("title"); }

std::string PageForms::Address() { return Text("address"); }

}  // namespace Lumoba::Web::LoginForms
