#pragma once
// The page engine's per-program switches kept in the registry store: document
// emulation and a list of security and behaviour features, each a DWORD value
// "LumobaBox.exe" under HKEY_CURRENT_USER
// "Software\Microsoft\Internet Explorer\Main\FeatureControl\<feature>".
//
// They are written only when the installed engine version is recorded at
// HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Internet Explorer\Version Vector",
// value "IE" (our registry file's machine root). WebKit does not read them; what
// they stand for is applied to every web view by MakeWebViewSettings
// (docs/browser-settings.md has the table).
#include <array>
#include <string_view>

namespace Lumoba::App {

inline constexpr std::string_view kFeatureControlBase =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
inline constexpr std::string_view kEmulationKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
inline constexpr std::string_view kVersionVectorKey =
    "SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector";
inline constexpr std::string_view kProgramValueName = "LumobaBox.exe";

// The features switched on, in the order they are written (one appears twice).
inline constexpr std::array<std::string_view, 25> kRegistryFeatures = {
    "FEATURE_DOWNLOAD_PROMPT_META_CONTROL",
    "FEATURE_SHOW_APP_PROTOCOL_WARN_DIALOG",
    "FEATURE_AJAX_CONNECTIONEVENTS",
    "FEATURE_BEHAVIORS",
    "FEATURE_DOWNLOAD_PROMPT_META_CONTROL",
    "FEATURE_BLOCK_CROSS_PROTOCOL_FILE_NAVIGATION",
    "FEATURE_VIEWLINKEDWEBOC_IS_UNSAFE",
    "FEATURE_GPU_RENDERING",
    "FEATURE_IFRAME_MAILTO_THRESHOLD",
    "FEATURE_SECURITYBAND",
    "FEATURE_BLOCK_INPUT_PROMPTS",
    "FEATURE_LOCALMACHINE_LOCKDOWN",
    "FEATURE_BLOCK_LMZ_IMG",
    "FEATURE_BLOCK_LMZ_OBJECT",
    "FEATURE_BLOCK_LMZ_SCRIPT",
    "FEATURE_MIME_HANDLING",
    "FEATURE_RESTRICT_ACTIVEXINSTALL",
    "FEATURE_SCRIPTURL_MITIGATION",
    "FEATURE_STATUS_BAR_THROTTLING",
    "FEATURE_TABBED_BROWSING",
    "FEATURE_DISABLE_TELNET_PROTOCOL",
    "FEATURE_UNC_SAVEDFILECHECK",
    "FEATURE_HTTP_USERNAME_PASSWORD_DISABLE",
    "FEATURE_VALIDATE_NAVIGATE_URL",
    "FEATURE_WEBOC_DOCUMENT_ZOOM",
};

// Called once by the main frame's constructor. Reads the installed version: when
// it is missing or not a string, nothing is written and the result is false.
// Version "8.0000" / "9.0000" (any case) also sets the emulation value to 8000 /
// 9000. A failed feature write does not stop the others; the result is whether
// the last write succeeded.
bool ApplyRegistrySwitches();

}  // namespace Lumoba::App
