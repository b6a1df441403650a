// Started by launcher_test.cpp in place of the program: parses its command line
// like a browser process, takes the private credentials and writes what it got,
// with its own /proc cmdline, to the file named by LUMOBA_TEST_REPORT.
#include <fstream>
#include <iterator>
#include <string>

#include "app/command_line.h"
#include "app/core_instance.h"

using Lumoba::App::Core_Instance;

int main(int argc, char** argv) {
    const char* report = std::getenv("LUMOBA_TEST_REPORT");
    if (!report) return 2;
    Core_Instance instance;
    std::string line = Lumoba::App::JoinArguments(argc, argv);
    instance.parse(line);
    instance.AdoptInheritedCredentials();
    std::ifstream cmdlineFile("/proc/self/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(cmdlineFile)), {});
    for (char& c : cmdline) {
        if (c == '\0') c = ' ';
    }
    std::string tmp = std::string(report) + ".tmp";
    {
        std::ofstream out(tmp);
        out << "line=" << line << "|\n";
        out << "role=" << instance.role << "\n";
        out << "url=" << instance.startUrl << "\n";
        out << "host=" << instance.hostWindow << "\n";
        out << "pid=" << instance.parentPid << "\n";
        out << "tab=" << instance.tabId << "\n";
        out << "has=" << instance.hasCredentials << "\n";
        for (const auto& [k, v] : instance.credentials) out << "cred." << k << "=" << v << "\n";
        out << "cmdline=" << cmdline << "\n";
        out << "env=" << (std::getenv("LUMOBA_CREDENTIAL_FD") ? "set" : "unset") << "\n";
    }
    std::rename(tmp.c_str(), report);
    return 0;
}
