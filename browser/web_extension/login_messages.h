#pragma once
// The user messages between a tab process and the login module in the web
// processes of its web context. The credentials of an account travel only this
// way: from the tab process to the page's own web process, never through the
// page's scripts.
namespace Lumoba::Web::Login {

// To a page: fill the account's inputs. Parameters "(sssssb)": the account's
// address, user name, password, user-name field, password field, and whether any
// inputs may be taken whatever their keys. The answer is a kFillMessage with "b":
// true when the inputs were filled (the user-name input, or the confirmation
// input, then has the focus).
inline constexpr char kFillMessage[] = "lumoba-login-fill";
inline constexpr char kFillParameters[] = "(sssssb)";

// From a page: a login typed by hand is being submitted, or its page is left. Parameters "(ssssss)":
// the page's address, its title, the user-name field, the user name, the password
// field and the password.
inline constexpr char kCapturedMessage[] = "lumoba-login-captured";
inline constexpr char kCapturedParameters[] = "(ssssss)";

}  // namespace Lumoba::Web::Login
