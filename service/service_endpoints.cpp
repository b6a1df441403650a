/*
 * Resolves the service origin and the search engine settings in layers, and keeps one process-wide
 * current copy. LoadServiceEndpoints starts from the struct's defaults, lets ReadConfigFile apply
 * service.conf, and then applies the environment URL. Only after that does it derive any search
 * address that was not configured, so those addresses follow the final origin. Endpoints loads
 * lazily under a mutex, and ReloadEndpoints adds a fresh instance while keeping the old ones
 * alive. ParseOrigin validates every origin, whether it comes from the file, the environment or a
 * URL given to IsServiceOrigin.
 */
#include "service/service_endpoints.h"

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <algorithm>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace Lumoba::Service {

namespace {

// Largest service.conf that is read; a few lines are all it ever holds.
constexpr std::size_t kMaxServiceConfigBytes = 64u << 10;

// Each byte goes through unsigned char because std::tolower is undefined for a negative char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

unsigned short DefaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

void LogIgnored(const char* what, std::string_view value) {
    // %.*s bounds the output by the view's size, since a string_view need not end in a null byte.
    std::fprintf(stderr, "lumoba: ignoring %s \"%.*s\"\n", what, static_cast<int>(value.size()),
                 value.data());
}

bool HasControlOrSpace(std::string_view text) {
    // Rejects bytes up to 0x20 (controls and space) and DEL; bytes from 0x80 upward pass.
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

// A search address must itself be an absolute http(s) address.
bool IsAbsoluteHttpUrl(std::string_view url) {
    return !HasControlOrSpace(url) && ParseOrigin(url).has_value();
}

// All three origin fields change together or not at all, so a bad value leaves the previous
// source's origin whole.
void ApplyOrigin(ServiceEndpoints& endpoints, std::string_view url, const char* source) {
    auto origin = ParseOrigin(url);
    if (!origin) {
        LogIgnored(source, url);
        return;
    }
    endpoints.scheme = origin->scheme;
    endpoints.host = origin->host;
    endpoints.port = origin->port;
}

struct SearchOverrides {
    std::optional<std::string> home, query, name;
};

// Reads service.conf; the origin goes straight into `endpoints`, the search
// engine is returned so that its defaults can follow the final origin.
SearchOverrides ReadConfigFile(const std::filesystem::path& file, ServiceEndpoints& endpoints) {
    SearchOverrides search;
    std::error_code ec;
    // The error_code overload keeps a missing or unreachable file from throwing; either case just
    // returns empty overrides.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return search;
    // The file is the user's own and never written by the program, so a bad one
    // is left where it is and only ignored.
    const auto content = Platform::ReadWholeFile(file, kMaxServiceConfigBytes);
    if (!content) {
        std::fprintf(stderr, "lumoba: ignoring %s: unreadable or larger than %zu bytes\n",
                     file.c_str(), kMaxServiceConfigBytes);
        return search;
    }
    std::istringstream in(*content);
    boost::property_tree::ptree tree;
    try {
        // read_ini throws ptree_error on malformed INI. The whole file is then ignored, and no
        // part of it is applied.
        boost::property_tree::ini_parser::read_ini(in, tree);
    } catch (const boost::property_tree::ptree_error& e) {
        std::fprintf(stderr, "lumoba: ignoring unreadable %s: %s\n", file.c_str(), e.what());
        return search;
    }
    // Keys are section.name paths, so "service.url" is the url entry of the [service] section.
    if (auto url = tree.get_optional<std::string>("service.url")) {
        ApplyOrigin(endpoints, *url, "service url of service.conf");
    }
    if (auto home = tree.get_optional<std::string>("search.home")) {
        if (IsAbsoluteHttpUrl(*home)) {
            search.home = *home;
        } else {
            LogIgnored("search home of service.conf", *home);
        }
    }
    if (auto query = tree.get_optional<std::string>("search.query")) {
        // The query must end in "wd=" because SearchUrl appends the encoded text directly after
        // it.
        if (IsAbsoluteHttpUrl(*query) && query->ends_with(kSearchQueryKey)) {
            search.query = *query;
        } else {
            LogIgnored("search query of service.conf", *query);
        }
    }
    if (auto name = tree.get_optional<std::string>("search.name"); name && !name->empty()) {
        search.name = *name;
    }
    return search;
}

std::mutex g_endpointsMutex;
// Every loaded instance stays alive so that references handed out stay valid.
std::deque<std::unique_ptr<ServiceEndpoints>> g_loaded;
const ServiceEndpoints* g_current = nullptr;

// The caller must hold g_endpointsMutex. The environment variable is read again on every load, so
// a reload also picks up a changed LUMOBA_SERVICE_URL.
const ServiceEndpoints& LoadCurrentLocked() {
    g_loaded.push_back(std::make_unique<ServiceEndpoints>(
        LoadServiceEndpoints(ServiceConfigFile(), std::getenv(kServiceUrlVariable))));
    g_current = g_loaded.back().get();
    return *g_current;
}

}  // namespace

std::string ServiceEndpoints::Origin() const {
    std::string origin = scheme + "://";
    // An IPv6 literal needs its brackets back.
    origin += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != DefaultPort(scheme)) origin += ":" + std::to_string(port);
    return origin;
}

std::string ServiceEndpoints::Url(std::string_view path) const {
    std::string url = Origin();
    // A missing leading slash is added, so "search" and "/search" give the same URL, and an empty
    // path gives the origin plus "/".
    if (path.empty() || path.front() != '/') url += '/';
    url += path;
    return url;
}

std::string ServiceEndpoints::RouterUrl() const { return Url(kRouterPath); }

std::string ServiceEndpoints::SearchUrl(std::string_view encodedQuery) const {
    // No separator is inserted, so searchQuery must already end with its key; ReadConfigFile and
    // the default path ensure that.
    return searchQuery + std::string(encodedQuery);
}

std::optional<ServiceOrigin> ParseOrigin(std::string_view url) {
    if (url.empty() || HasControlOrSpace(url)) return std::nullopt;
    try {
        Poco::URI uri{std::string(url)};
        const std::string scheme = Lower(uri.getScheme());
        if (scheme != "http" && scheme != "https") return std::nullopt;
        // An address that has user information or has no host is refused.
        if (uri.getHost().empty() || !uri.getUserInfo().empty()) return std::nullopt;
        const unsigned short port = uri.getPort();
        if (port == 0) return std::nullopt;
        return ServiceOrigin{scheme, Lower(uri.getHost()), port};
    } catch (const Poco::Exception&) {
        return std::nullopt;
    }
}

std::filesystem::path ServiceConfigFile() {
    return Platform::ProgramConfigFolder() / "service.conf";
}

ServiceEndpoints LoadServiceEndpoints(const std::filesystem::path& configFile,
                                      const char* environmentUrl) {
    ServiceEndpoints endpoints;
    SearchOverrides search = ReadConfigFile(configFile, endpoints);
    if (environmentUrl && *environmentUrl) {
        ApplyOrigin(endpoints, environmentUrl, kServiceUrlVariable);
    }
    endpoints.searchHome = search.home.value_or(endpoints.Url(kDefaultSearchHomePath));
    endpoints.searchQuery = search.query.value_or(endpoints.Url(kDefaultSearchQueryPath));
    endpoints.searchName = search.name.value_or("Lumoba Search");
    return endpoints;
}

const ServiceEndpoints& Endpoints() {
    std::lock_guard lock(g_endpointsMutex);
    // The first call loads under the lock; later calls return the same instance until
    // ReloadEndpoints replaces g_current.
    return g_current ? *g_current : LoadCurrentLocked();
}

void ReloadEndpoints() {
    std::lock_guard lock(g_endpointsMutex);
    LoadCurrentLocked();
}

std::string ServiceUrl(std::string_view path) { return Endpoints().Url(path); }

bool IsServiceOrigin(std::string_view url) {
    const auto origin = ParseOrigin(url);
    if (!origin) return false;
    const ServiceEndpoints& service = Endpoints();
    return origin->scheme == service.scheme && origin->host == service.host &&
           origin->port == service.port;
}

}  // namespace Lumoba::Service
