#pragma once
// Where the service lives: its origin (scheme, host, port), the paths the programs
// use on it, and the web search engine. Every other part of the program asks here,
// so one deployment setting moves the whole program to another service host.
//
// Sources, later ones win:
//   1. built-in defaults: the reference service on http://127.0.0.1:18080;
//   2. the config file <config folder>/service.conf (see ServiceConfigFile());
//   3. the environment variable LUMOBA_SERVICE_URL (an origin such as
//      "http://10.0.0.5:8080"), used by tests and the run script.
//
// service.conf is a small INI file; every member is optional:
//   [service]
//   url = http://games.example.net:8080
//   [search]
//   home = http://search.example.net/
//   query = http://search.example.net/s?wd=
//   name = Example search
// A value that is malformed (an origin that is not plain http/https with a host, a
// query address that does not end in "wd=") is ignored with a log line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Service {

// Paths on the service host.
inline constexpr std::string_view kRouterPath = "/router?";     // followed by the signed query
inline constexpr std::string_view kHomePagePath = "/portlets";  // tab 0
inline constexpr std::string_view kSettingsCentrePath = "/portlets/setCenter";      // tab 2
inline constexpr std::string_view kIdCardToolPath = "/portlets/idCardGenerator";    // tab 3
inline constexpr std::string_view kAgreementPath = "/static/pages/agreement.html";  // tab 4
inline constexpr std::string_view kLoginPagePath = "/static/pages/client/login.htm";
inline constexpr std::string_view kLogoutPagePath = "/static/pages/client/logout.htm";
inline constexpr std::string_view kServiceRootPath = "/";

// The reference service's fixed default origin.
inline constexpr std::string_view kDefaultServiceScheme = "http";
inline constexpr std::string_view kDefaultServiceHost = "127.0.0.1";
inline constexpr unsigned short kDefaultServicePort = 18080;

// The search engine's query key; every query address ends with it.
inline constexpr std::string_view kSearchQueryKey = "wd=";
// Path of the default search engine's query address on the service host.
inline constexpr std::string_view kDefaultSearchQueryPath = "/s?wd=";
// Path of the default search engine's home page on the service host.
inline constexpr std::string_view kDefaultSearchHomePath = "/search";

inline constexpr const char* kServiceUrlVariable = "LUMOBA_SERVICE_URL";

struct ServiceEndpoints {
    std::string scheme{kDefaultServiceScheme};  // lower case, "http" or "https"
    std::string host{kDefaultServiceHost};      // lower case
    unsigned short port = kDefaultServicePort;

    // The web search engine. When the config file names none, the service host's
    // own search pages are used (kDefaultSearchHomePath, kDefaultSearchQueryPath).
    std::string searchHome;
    std::string searchQuery;  // the typed text is appended; ends in "wd="
    std::string searchName;

    // "scheme://host:port" (the port is left out when it is the scheme's default).
    std::string Origin() const;
    // Origin() + path; `path` starts with "/".
    std::string Url(std::string_view path) const;
    // Origin() + "/router?".
    std::string RouterUrl() const;
    // searchQuery + the already encoded query text.
    std::string SearchUrl(std::string_view encodedQuery) const;
};

// A parsed origin: scheme, host and port.
struct ServiceOrigin {
    std::string scheme;
    std::string host;
    unsigned short port = 0;
};

// Parses an absolute http/https address and returns its origin; nullopt for a
// relative, malformed or non-http address. A path, if any, is ignored.
std::optional<ServiceOrigin> ParseOrigin(std::string_view url);

// <config folder>/service.conf, i.e. $XDG_CONFIG_HOME/Lumoba/service.conf.
std::filesystem::path ServiceConfigFile();

// Builds the endpoints from the defaults, `configFile` (a missing file is normal)
// and `environmentUrl` (nullptr or empty: not set). Never fails: bad values are
// ignored and the previous source's value stays.
ServiceEndpoints LoadServiceEndpoints(const std::filesystem::path& configFile,
                                      const char* environmentUrl);

// The process-wide endpoints, loaded on first use from ServiceConfigFile() and
// LUMOBA_SERVICE_URL. Safe to call from any thread.
const ServiceEndpoints& Endpoints();
// Loads the process-wide endpoints again (tests, or after the config file changed).
// References returned by Endpoints() before stay valid but keep the old values.
void ReloadEndpoints();

// Endpoints().Url(path).
std::string ServiceUrl(std::string_view path);
// True when `url` has the service's scheme, host and port (a page of the service,
// which gets the script bridge).
bool IsServiceOrigin(std::string_view url);

}  // namespace Lumoba::Service
