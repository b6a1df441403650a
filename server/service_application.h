/*
 * Declares the program's application class. It holds the configuration that the option callbacks
 * fill in, plus two flags that tell main() whether help was shown or an option was refused, so
 * main() can exit before starting anything.
 */
#pragma once
// The lumoba-service program: options, start, "listening on ..." once ready, and a
// clean stop on SIGTERM or SIGINT.
#include <Poco/Util/ServerApplication.h>

#include "server/service_config.h"

namespace Lumoba::Server {

class ServiceApplication : public Poco::Util::ServerApplication {
  public:
    ServiceApplication();

  protected:
    void defineOptions(Poco::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

  private:
    void OnHelp(const std::string& name, const std::string& value);
    void OnPort(const std::string& name, const std::string& value);
    void OnDataDir(const std::string& name, const std::string& value);
    void OnCatalogue(const std::string& name, const std::string& value);
    void OnUpgrade(const std::string& name, const std::string& value);
    void OnPages(const std::string& name, const std::string& value);
    void OnSignKey(const std::string& name, const std::string& value);

    ServiceConfig m_config;
    bool m_helpShown = false;
    // Set by OnPort when its value is refused; main() then exits with EXIT_USAGE.
    bool m_badOption = false;
};

}  // namespace Lumoba::Server
