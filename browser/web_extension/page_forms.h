#pragma once
// The inputs of a page as the login module sees them: a script in a script world
// of its own lists the inputs of the top document and of every frame document it
// may reach (same-origin ones; the engine hides the others), and puts values into
// the inputs the rules chose. Its functions and values live in that world only:
// the page's scripts can neither see them nor replace the builtins they use, and
// the credentials reach the inputs as call arguments, never as script text.
#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <vector>

#include "browser/web_extension/login_form_rules.h"
#include "platform/gobject_ptr.h"

namespace Lumoba::Web::LoginForms {

class PageForms {
  public:
    // `context`: the top frame's context in the login world (a reference is taken).
    explicit PageForms(JSCContext* context);
    PageForms(const PageForms&) = delete;
    PageForms& operator=(const PageForms&) = delete;

    // The documents and their inputs (values only with `withValues`);
    // std::nullopt when the page could not be listed.
    std::optional<std::vector<FormDocument>> List(bool withValues);
    // Fills the inputs of the latest listing; false when they are gone.
    bool Fill(const FillChoice& choice, const std::string& userName, const std::string& passWd);
    // The origin of `address` as the engine writes origins; "null" when it has none.
    std::string OriginOf(const std::string& address);
    // The top document's title and address (while it is left, the page's
    // address is already the next one).
    std::string Title();
    std::string Address();

  private:
    using Value = Platform::GObjectPtr<JSCValue>;
    JSCValue* Api();
    // The text a method of the script answers without arguments.
    std::string Text(const char* method);
    // Runs `call` (which returns a new value); std::nullopt when it threw.
    template <typename Call>
    std::optional<Value> Invoke(const char* what, Call call);

    Platform::GObjectPtr<JSCContext> context_;
    Value api_;
};

}  // namespace Lumoba::Web::LoginForms
