/*
 * Builds the default configuration from the environment and the platform's folders, and parses
 * port numbers strictly.
 */
#include "server/service_config.h"

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "platform/paths.h"

namespace Lumoba::Server {

bool ParsePort(const std::string& text, std::uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts no sign or spaces here, and every character must be consumed; for example
    // "80x", "+80" and "70000" are all refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

ServiceConfig ServiceConfig::Defaults() {
    ServiceConfig config;
    if (const char* env = std::getenv("LUMOBA_SERVICE_PORT"); env && *env) {
        // An invalid environment value keeps the default port and only prints a warning.
        if (!ParsePort(env, config.port)) {
            std::cerr << "ignoring LUMOBA_SERVICE_PORT=" << env << ": not a port number\n";
        }
    }
    config.dataDir = Platform::UserDataHome() / "lumoba-service";
    const auto folder = Platform::ExecutableFolder();
    config.cataloguePath = folder / "catalogue.json";
    config.upgradePath = folder / "upgrade.json";
    config.pagesDir = folder / "pages";
    return config;
}

}  // namespace Lumoba::Server
