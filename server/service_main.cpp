// Entry point of lumoba-service.
#include <Poco/Exception.h>

#include <csignal>
#include <iostream>

#include "server/service_application.h"

int main(int argc, char** argv) {
    // Blocked here, before any thread starts, so that every thread inherits the mask and
    // a termination signal always reaches the main thread's wait instead of killing the
    // process in the middle of a request.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Lumoba::Server::ServiceApplication app;
    try {
        return app.run(argc, argv);
    } catch (const Poco::Exception& e) {
        std::cerr << "lumoba-service: " << e.displayText() << "\n";
        return Poco::Util::Application::EXIT_USAGE;
    }
}
