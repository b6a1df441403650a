/*
 * Applies the fill and capture rules to form listings parsed from the page script's JSON.
 * ParseFormDocuments turns the listing into FormDocuments. ChooseFill and FindTypedLogin then only
 * read those documents: they filter them by origin, look in each for a password input, and walk
 * back from it to the nearest user-name input before it. The indexes in a FillChoice are positions
 * in the listing, so they point at the intended inputs only while the page keeps its inputs in
 * that order.
 */
#include "browser/web_extension/login_form_rules.h"

#include <glib.h>

#include "platform/json_text.h"

namespace Lumoba::Web::LoginForms {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsTextInput(const FormInput& input) { return input.type == "text"; }

// With anyField every input passes. Otherwise an empty wanted key matches nothing, so an account
// with no recorded field never matches an input whose key is also empty.
bool KeyMatches(const FormInput& input, const std::string& wanted, bool anyField) {
    return anyField || (!wanted.empty() && FieldKey(input) == wanted);
}

// A value counts as typed only when it is non-empty and is not a prompt text, so a page that puts
// its placeholder into the value is not captured.
bool HasTypedValue(const FormInput& input) {
    return !input.value.empty() && !IsPromptText(input.value);
}

// The account's password input of one document and its user-name input before it.
std::optional<FillChoice> ChooseInDocument(const FormDocument& document,
                                           const FillRequest& request) {
    const auto& inputs = document.inputs;
    for (std::size_t p = 0; p < inputs.size(); ++p) {
        if (!IsPasswordInput(inputs[p]) ||
            !KeyMatches(inputs[p], request.passWdId, request.anyField))
            continue;
        // The u-- > 0 test decrements before the body, so u runs from p-1 down to 0, and a
        // password at index 0 gets no user-name search at all. Example: inputs [text "user",
        // password "pw", password "pw2"] give p = 1, u = 0 and confirmation = 2.
        for (std::size_t u = p; u-- > 0;) {
            if (!IsUserNameInput(inputs[u]) ||
                !KeyMatches(inputs[u], request.userNameId, request.anyField))
                continue;
            FillChoice choice;
            choice.password = p;
            choice.userName = u;
            // The confirmation input is only checked for being a password input, not for its key,
            // even when anyField is false.
            if (p + 1 < inputs.size() && IsPasswordInput(inputs[p + 1]))
                choice.confirmation = p + 1;
            return choice;
        }
    }
    return std::nullopt;
}

// A typed password: the narrower "passw" keeps a visible "passport" (user name)
// field from being taken for one.
bool IsTypedPassword(const FormInput& input) {
    const bool password =
        input.type == "password" || (IsTextInput(input) && Contains(FieldKey(input), "passw"));
    return password && HasTypedValue(input);
}

std::optional<CapturedFields> TypedLoginInDocument(const FormDocument& document) {
    const auto& inputs = document.inputs;
    for (std::size_t p = 0; p < inputs.size(); ++p) {
        if (!IsTypedPassword(inputs[p])) continue;
        // A typed password with no typed user-name input before it does not end the search; the
        // next typed password is tried.
        for (std::size_t u = p; u-- > 0;) {
            if (!IsUserNameInput(inputs[u]) || !HasTypedValue(inputs[u])) continue;
            return CapturedFields{FieldKey(inputs[u]), inputs[u].value, FieldKey(inputs[p]),
                                  inputs[p].value};
        }
    }
    return std::nullopt;
}

// A string member of `object`, or std::nullopt when it is missing or not a string.
std::optional<std::string> StringMember(const Json::Value& object, const char* key) {
    // find takes a begin and an end pointer, so the end is computed from the key's length.
    const Json::Value* v = object.find(key, key + std::char_traits<char>::length(key));
    if (!v || !v->isString()) return std::nullopt;
    return v->asString();
}

}  // namespace

const std::string& FieldKey(const FormInput& input) {
    // The returned reference points into input, so it must not outlive that input.
    return input.name.empty() ? input.id : input.name;
}

bool IsPasswordInput(const FormInput& input) {
    return input.type == "password" || (IsTextInput(input) && Contains(FieldKey(input), "pass"));
}

bool IsUserNameInput(const FormInput& input) {
    if (!IsTextInput(input)) return false;
    const std::string& key = FieldKey(input);
    // Examples: the key "userCode" contains both "code" and "user" and passes, "smscode" fails,
    // and "login" passes.
    return !Contains(key, "code") || Contains(key, "user");
}

bool IsPromptText(std::string_view value) {
    // Length is counted in UTF-8 characters, not bytes, so the 4 to 50 window treats Chinese and
    // ASCII text alike. A three-character value such as "***" is too short to be a prompt and
    // counts as typed.
    const glong chars = g_utf8_strlen(value.data(), static_cast<gssize>(value.size()));
    if (chars < 4 || chars > 50) return false;
    return Contains(value, "输入") || Contains(value, "密码") || Contains(value, "***");
}

std::optional<FillChoice> ChooseFill(const std::vector<FormDocument>& documents,
                                     const FillRequest& request) {
    // An account address that does not parse comes back from OriginOf as "null", which is rejected
    // here before any document is compared.
    if (request.accountOrigin.empty() || request.accountOrigin == "null") return std::nullopt;
    // A foreign page that embeds the account's site gets nothing filled either.
    if (documents.empty() || documents.front().origin != request.accountOrigin) return std::nullopt;
    // The top document, at index 0, is tried first, then frames of the same origin in listing
    // order; the first document with a matching pair wins.
    for (std::size_t d = 0; d < documents.size(); ++d) {
        if (documents[d].origin != request.accountOrigin) continue;
        if (auto choice = ChooseInDocument(documents[d], request)) {
            choice->document = d;
            return choice;
        }
    }
    return std::nullopt;
}

std::optional<CapturedFields> FindTypedLogin(const std::vector<FormDocument>& documents,
                                             std::string_view topOrigin) {
    // The caller passes the top document's own origin, so a top document with an opaque origin
    // captures nothing.
    if (topOrigin.empty() || topOrigin == "null") return std::nullopt;
    for (const auto& document : documents) {
        if (document.origin != topOrigin) continue;
        if (auto found = TypedLoginInDocument(document)) return found;
    }
    return std::nullopt;
}

std::optional<std::vector<FormDocument>> ParseFormDocuments(std::string_view json) {
    const auto root = Platform::ParseJson(json, {1u << 20, 8});
    // These limits equal the caps the page script applies, so a larger listing is not one that
    // script produced.
    if (!root || !root->isArray() || root->size() > kMaxDocuments) return std::nullopt;
    std::vector<FormDocument> documents;
    for (const auto& d : *root) {
        // Any element of the wrong shape, or any missing or non-string member, rejects the whole
        // listing rather than skipping that element.
        if (!d.isObject()) return std::nullopt;
        const auto origin = StringMember(d, "origin");
        // "inputs" + 6 is the end of the six-letter literal, which gives find its end pointer.
        const Json::Value* inputs = d.find("inputs", "inputs" + 6);
        if (!origin || !inputs || !inputs->isArray() || inputs->size() > kMaxInputsPerDocument)
            return std::nullopt;
        FormDocument document;
        document.origin = *origin;
        for (const auto& i : *inputs) {
            if (!i.isObject()) return std::nullopt;
            auto type = StringMember(i, "type");
            auto name = StringMember(i, "name");
            auto id = StringMember(i, "id");
            auto value = StringMember(i, "value");
            if (!type || !name || !id || !value) return std::nullopt;
            document.inputs.push_back(
                {std::move(*type), std::move(*name), std::move(*id), std::move(*value)});
        }
        documents.push_back(std::move(document));
    }
    return documents;
}

}  // namespace Lumoba::Web::LoginForms
