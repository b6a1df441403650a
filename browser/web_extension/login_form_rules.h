#pragma once
// Which inputs of a page take an account's credentials, and which inputs hold a
// login the user typed by hand. The web process lists the inputs of the top
// document and of the frames it can reach (FormDocument, document order); these
// rules decide, without touching the page.
//
// Field key: an input is known by its name attribute, or by its id when it has
// no name. Type comparisons are exact ("password", "text"); containment tests
// are case-sensitive substring searches.
//
// Fill: a password input is one of type "password", or of type "text" whose key
// contains "pass"; it is taken when its key equals the account's password field
// (any password input when `anyField`). Walking back from it, the user-name
// input is the nearest input of type "text" whose key equals the account's
// user-name field (any such input when `anyField`), skipping inputs whose key
// contains "code" unless it also contains "user". A password input right after
// the taken one is a confirmation field and gets the password too. The top
// document is searched first, then the frames in order. Nothing is filled unless
// the top document has the account address's origin, and only documents of that
// origin are searched, so no other site ever gets the password, nor frames the
// account's site into its own page to have it signed in.
//
// Capture: in the documents of the top document's origin, the first input with
// a typed value (not a prompt text such as "请输入密码") that is of type
// "password" or of type "text" with "passw" in its key, and the nearest
// user-name input before it with a typed value.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::Web::LoginForms {

// Documents and inputs a listing may hold; the web process stops at these.
inline constexpr std::size_t kMaxDocuments = 32;
inline constexpr std::size_t kMaxInputsPerDocument = 400;
// Characters of a value the listing keeps: enough to see that a value is longer
// than any record field.
inline constexpr std::size_t kMaxValueChars = 64;

struct FormInput {
    std::string type;  // the input's type as the engine reports it ("text" when unset)
    std::string name;
    std::string id;
    std::string value;  // listed for the capture only
};

struct FormDocument {
    std::string origin;  // "scheme://host[:port]", "null" for an opaque origin
    std::vector<FormInput> inputs;
};

// The key of an input: its name, or its id when it has no name.
const std::string& FieldKey(const FormInput& input);

bool IsPasswordInput(const FormInput& input);
// A text input that may hold a user name (the "code" rule applied).
bool IsUserNameInput(const FormInput& input);
// A value that only prompts for input ("请输入密码", "******"), not a typed one.
bool IsPromptText(std::string_view value);

struct FillRequest {
    std::string userNameId;
    std::string passWdId;
    std::string accountOrigin;
    bool anyField = false;  // take the first matching inputs whatever their keys
};

struct FillChoice {
    std::size_t document = 0;
    std::size_t password = 0;  // input indexes within the document
    std::size_t userName = 0;
    std::optional<std::size_t> confirmation;
};

// The inputs to fill, or std::nullopt when no document has a matching pair.
std::optional<FillChoice> ChooseFill(const std::vector<FormDocument>& documents,
                                     const FillRequest& request);

struct CapturedFields {
    std::string userNameId;
    std::string userName;
    std::string passWdId;
    std::string passWd;
};

// The typed login, or std::nullopt. Documents whose origin is not `topOrigin`
// (or is opaque) are never looked at.
std::optional<CapturedFields> FindTypedLogin(const std::vector<FormDocument>& documents,
                                             std::string_view topOrigin);

// The listing the page script produces: a JSON array of
// {"origin": s, "inputs": [{"type": s, "name": s, "id": s, "value": s}, ...]}.
// std::nullopt for anything else, or beyond the limits above.
std::optional<std::vector<FormDocument>> ParseFormDocuments(std::string_view json);

}  // namespace Lumoba::Web::LoginForms
