// Automatic login inside WebKit's web process: fills an account's inputs when its
// tab process asks (kFillMessage), and tells the tab process of a login the user
// typed when a form of the page is submitted or the top document is left
// (kCapturedMessage). The page is read and written from a script world of this
// module's own (page_forms.h); the rules that pick the inputs are in
// login_form_rules.h.
#include <webkit2/webkit-web-extension.h>

#include <exception>
#include <memory>
#include <string>

#include "browser/web_extension/login_form_rules.h"
#include "browser/web_extension/login_messages.h"
#include "browser/web_extension/page_forms.h"
#include "platform/gobject_ptr.h"

namespace {

using namespace Lumoba::Web;
using namespace Lumoba::Web::LoginForms;

struct LoginModule {
    Lumoba::Platform::GObjectPtr<WebKitScriptWorld> world;
};

// Each page's top frame, held weakly on the page: the login world learns it as
// the frame's window object is made.
constexpr char kMainFrameKey[] = "lumoba-login-main-frame";

void RememberMainFrame(WebKitWebPage* page, WebKitFrame* frame) {
    auto* ref = new GWeakRef;
    g_weak_ref_init(ref, frame);
    g_object_set_data_full(G_OBJECT(page), kMainFrameKey, ref, [](gpointer data) {
        auto* r = static_cast<GWeakRef*>(data);
        g_weak_ref_clear(r);
        delete r;
    });
}

Lumoba::Platform::GObjectPtr<WebKitFrame> MainFrame(WebKitWebPage* page) {
    auto* ref = static_cast<GWeakRef*>(g_object_get_data(G_OBJECT(page), kMainFrameKey));
    return Lumoba::Platform::GObjectPtr<WebKitFrame>(
        ref ? static_cast<WebKitFrame*>(g_weak_ref_get(ref)) : nullptr);
}

// The top frame's forms in the login world, or nullptr without a context.
std::unique_ptr<PageForms> TopForms(WebKitWebPage* page, WebKitScriptWorld* world) {
    const auto frame = MainFrame(page);
    if (!frame) return nullptr;
    Lumoba::Platform::GObjectPtr<JSCContext> context(
        webkit_frame_get_js_context_for_script_world(frame.get(), world));
    if (!context) return nullptr;
    return std::make_unique<PageForms>(context.get());
}

struct FillArguments {
    std::string address, userName, passWd, userNameId, passWdId;
    bool anyField = false;
};

bool FillAccount(WebKitWebPage* page, WebKitScriptWorld* world, const FillArguments& a) {
    if (a.userName.empty() || a.passWd.empty()) return false;
    auto forms = TopForms(page, world);
    if (!forms) return false;
    const auto documents = forms->List(false);
    if (!documents) return false;
    FillRequest request;
    request.userNameId = a.userNameId;
    request.passWdId = a.passWdId;
    request.accountOrigin = forms->OriginOf(a.address);
    request.anyField = a.anyField;
    const auto choice = ChooseFill(*documents, request);
    return choice && forms->Fill(*choice, a.userName, a.passWd);
}

gboolean page_message_cb(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
    if (g_strcmp0(webkit_user_message_get_name(message), Login::kFillMessage) != 0) return FALSE;
    bool filled = false;
    try {
        GVariant* parameters = webkit_user_message_get_parameters(message);
        if (parameters &&
            g_variant_is_of_type(parameters, G_VARIANT_TYPE(Login::kFillParameters))) {
            const char *address, *userName, *passWd, *userNameId, *passWdId;
            gboolean anyField = FALSE;
            g_variant_get(parameters, "(&s&s&s&s&sb)", &address, &userName, &passWd, &userNameId,
                          &passWdId, &anyField);
            filled = FillAccount(page, static_cast<LoginModule*>(data)->world.get(),
                                 {address, userName, passWd, userNameId, passWdId, anyField != 0});
        }
    } catch (const std::exception& e) {
        g_warning("lumoba login: the fill failed: %s", e.what());
    }
    webkit_user_message_send_reply(
        message, webkit_user_message_new(Login::kFillMessage, g_variant_new_boolean(filled)));
    return TRUE;
}

void ReportTypedLogin(WebKitWebPage* page, WebKitScriptWorld* world) {
    auto forms = TopForms(page, world);
    if (!forms) return;
    const auto documents = forms->List(true);
    if (!documents || documents->empty()) return;
    const auto login = FindTypedLogin(*documents, documents->front().origin);
    if (!login) return;
    const std::string address = forms->Address();
    const std::string title = forms->Title();
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(
            Login::kCapturedMessage,
            g_variant_new(Login::kCapturedParameters, address.c_str(), title.c_str(),
                          login->userNameId.c_str(), login->userName.c_str(),
                          login->passWdId.c_str(), login->passWd.c_str())),
        nullptr, nullptr, nullptr);
}

// The top document being left (a script's navigation after it signed in, or any
// other page load): the login typed into it is reported like a submitted one.
struct PageHide {
    GWeakRef page;
    LoginModule* module;
};

void page_hide_cb(gpointer data) {
    auto* hide = static_cast<PageHide*>(data);
    Lumoba::Platform::GObjectPtr<WebKitWebPage> page(
        static_cast<WebKitWebPage*>(g_weak_ref_get(&hide->page)));
    if (!page) return;
    try {
        ReportTypedLogin(page.get(), hide->module->world.get());
    } catch (const std::exception& e) {
        g_warning("lumoba login: the page left was not read: %s", e.what());
    }
}

void WatchPageHide(WebKitWebPage* page, WebKitFrame* frame, LoginModule* module) {
    Lumoba::Platform::GObjectPtr<JSCContext> context(
        webkit_frame_get_js_context_for_script_world(frame, module->world.get()));
    if (!context) return;
    auto* hide = new PageHide{{}, module};
    g_weak_ref_init(&hide->page, page);
    Lumoba::Platform::GObjectPtr<JSCValue> callback(jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(page_hide_cb), hide,
        [](gpointer data) {
            auto* h = static_cast<PageHide*>(data);
            g_weak_ref_clear(&h->page);
            delete h;
        },
        G_TYPE_NONE, 0));
    Lumoba::Platform::GObjectPtr<JSCValue> listen(jsc_context_evaluate(
        context.get(), "(report => addEventListener('pagehide', () => report()))", -1));
    if (listen && jsc_value_is_function(listen.get())) {
        Lumoba::Platform::GObjectPtr<JSCValue> done(
            jsc_value_function_call(listen.get(), JSC_TYPE_VALUE, callback.get(), G_TYPE_NONE));
    }
    if (JSCException* exception = jsc_context_get_exception(context.get())) {
        g_warning("lumoba login: the page's departure is not watched: %s",
                  jsc_exception_get_message(exception));
        jsc_context_clear_exception(context.get());
    }
}

void window_object_cleared_cb(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) {
    if (!webkit_frame_is_main_frame(frame)) return;
    RememberMainFrame(page, frame);
    WatchPageHide(page, frame, static_cast<LoginModule*>(data));
}

struct PageForm {
    WebKitWebPage* page;
    LoginModule* module;
};

void will_submit_form_cb(WebKitWebFormManager*, JSCValue*, WebKitFrame*, WebKitFrame*,
                         gpointer data) {
    auto* form = static_cast<PageForm*>(data);
    try {
        ReportTypedLogin(form->page, form->module->world.get());
    } catch (const std::exception& e) {
        g_warning("lumoba login: the submitted form was not read: %s", e.what());
    }
}

void page_created_cb(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
    auto* module = static_cast<LoginModule*>(data);
    g_signal_connect(page, "user-message-received", G_CALLBACK(page_message_cb), module);
    // The form manager lives as long as the page; so does this pair.
    WebKitWebFormManager* forms = webkit_web_page_get_form_manager(page, module->world.get());
    if (!forms) return;
    g_signal_connect_data(
        forms, "will-submit-form", G_CALLBACK(will_submit_form_cb), new PageForm{page, module},
        [](gpointer data, GClosure*) { delete static_cast<PageForm*>(data); },
        static_cast<GConnectFlags>(0));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* /*userData*/) {
    // One module state per web process, alive as long as the process.
    auto* module = new LoginModule;
    module->world.reset(webkit_script_world_new_with_name("lumoba-login"));
    g_signal_connect(module->world.get(), "window-object-cleared",
                     G_CALLBACK(window_object_cleared_cb), module);
    g_signal_connect(extension, "page-created", G_CALLBACK(page_created_cb), module);
}
