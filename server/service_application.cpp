/*
 * Runs the service as a Poco server application. The constructor loads the defaults from
 * ServiceConfig::Defaults(), and options only override them. The option callbacks fire while the
 * command line is processed; they only write into m_config or set the help and bad-option flags.
 * main() checks those flags first, then starts the ReferenceService with the collected config,
 * waits for a termination request and stops the service.
 */
#include "server/service_application.h"

#include <Poco/Util/HelpFormatter.h>
#include <Poco/Util/Option.h>
#include <Poco/Util/OptionCallback.h>
#include <Poco/Util/OptionSet.h>

#include <iostream>

#include "server/reference_service.h"

namespace Lumoba::Server {

using Poco::Util::Option;
using Poco::Util::OptionCallback;

ServiceApplication::ServiceApplication() : m_config(ServiceConfig::Defaults()) {
    // Selects Unix-style option syntax: long names follow "--" and short names follow "-".
    setUnixOptions(true);
}

void ServiceApplication::defineOptions(Poco::Util::OptionSet& options) {
    // The base class's options are kept, and the service's own options are added after them.
    ServerApplication::defineOptions(options);
    options.addOption(
        Option("help", "h", "show the options and exit")
            .callback(OptionCallback<ServiceApplication>(this, &ServiceApplication::OnHelp)));
    options.addOption(
        Option("port", "p", "port on 127.0.0.1 (default 18080, 0 for any free port)")
            .argument("PORT")
            .callback(OptionCallback<ServiceApplication>(this, &ServiceApplication::OnPort)));
    options.addOption(
        Option("data-dir", "d",
               "folder of the SQLite store (default $XDG_DATA_HOME/lumoba-service)")
            .argument("DIR")
            .callback(OptionCallback<ServiceApplication>(this, &ServiceApplication::OnDataDir)));
    options.addOption(
        Option("catalogue", "c", "game catalogue JSON file")
            .argument("FILE")
            .callback(OptionCallback<ServiceApplication>(this, &ServiceApplication::OnCatalogue)));
    options.addOption(
        Option("upgrade", "u", "update description JSON file")
            .argument("FILE")
            .callback(OptionCallback<ServiceApplication>(this, &ServiceApplication::OnUpgrade)));
    options.addOption(
        Option("pages", "", "folder of the service's pages")
            .argument("DIR")
            .callback(OptionCallback<ServiceApplication>(this, &ServiceApplication::OnPages)));
    options.addOption(
        Option("sign-key", "", "the publisher's Ed25519 private key (PEM) to sign the package")
            .argument("FILE")
            .callback(OptionCallback<ServiceApplication>(this, &ServiceApplication::OnSignKey)));
}

void ServiceApplication::OnHelp(const std::string&, const std::string&) {
    Poco::Util::HelpFormatter help(options());
    help.setCommand(commandName());
    help.setUsage("[options]");
    help.setHeader("The LumobaBox reference service: router, accounts and pages.");
    help.format(std::cout);
    m_helpShown = true;
    // Ends option processing at once; main() then returns EXIT_OK without starting anything.
    stopOptionsProcessing();
}

void ServiceApplication::OnPort(const std::string&, const std::string& value) {
    // A refused port is reported but processing goes on, so several bad --port values are all
    // printed before main() returns EXIT_USAGE.
    if (!ParsePort(value, m_config.port)) {
        std::cerr << "--port: not a port number: " << value << "\n";
        m_badOption = true;
    }
}

void ServiceApplication::OnDataDir(const std::string&, const std::string& value) {
    m_config.dataDir = value;
}

void ServiceApplication::OnCatalogue(const std::string&, const std::string& value) {
    m_config.cataloguePath = value;
}

void ServiceApplication::OnUpgrade(const std::string&, const std::string& value) {
    m_config.upgradePath = value;
}

void ServiceApplication::OnPages(const std::string&, const std::string& value) {
    m_config.pagesDir = value;
}

void ServiceApplication::OnSignKey(const std::string&, const std::string& value) {
    m_config.signKeyPath = value;
}

int ServiceApplication::main(const std::vector<std::string>&) {
    // Help is checked before the bad-option flag, so it decides the exit code when both were seen.
    if (m_helpShown) return EXIT_OK;
    if (m_badOption) return EXIT_USAGE;
    std::string error;
    // On failure, Start leaves its reason in error; the reason is printed with the program name
    // and the exit code is EXIT_CONFIG.
    auto service = ReferenceService::Start(m_config, error);
    if (!service) {
        std::cerr << "lumoba-service: " << error << std::endl;
        return EXIT_CONFIG;
    }
    std::cout << "listening on " << service->BaseUrl() << std::endl;
    // Blocks the main thread until a termination request arrives; Stop() runs only after that.
    waitForTerminationRequest();
    service->Stop();
    std::cout << "stopped" << std::endl;
    return EXIT_OK;
}

}  // namespace Lumoba::Server
