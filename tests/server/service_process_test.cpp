// The lumoba-service program itself: it announces its port, answers, and ends cleanly
// on SIGTERM and SIGINT.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/server/router_query_builder.h"

namespace Lumoba::Server::Testing {
namespace {

// Parameterised on the signal that stops the program. RefusesABadPortAndAMissingCatalogue also
// uses it as a plain fixture.
class ServiceProcessTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumoba-service-proc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_tempDir = pattern;
    }
    void TearDown() override {
        // A child still running after the test is killed and reaped, so no process outlives the
        // test.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_tempDir, ec);
    }

    // Starts the program with `args`; returns the first line it prints.
    std::string Start(const std::vector<std::string>& args) {
        int out[2];
        // If pipe fails, Start returns an empty line, which the callers' checks then reject.
        if (pipe(out) != 0) return {};
        m_pid = fork();
        if (m_pid == 0) {
            // The child's stdout goes into the pipe. Both original ends are closed so that only
            // the redirected descriptor keeps the write side open.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            setenv("XDG_DATA_HOME", (m_tempDir / "data").c_str(), 1);
            std::vector<char*> argv;
            std::string program = LUMOBA_BINARY_DIR "/server/lumoba-service";
            argv.push_back(program.data());
            // execv needs writable char pointers, so the arguments are copied, argv points into
            // the copy, and the list ends with the null execv requires.
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit with 127 skips the test process's exit handlers
            // in the child.
            _exit(127);
        }
        // The parent closes its write end; otherwise fgets would never see end of file if the
        // child died without printing.
        close(out[1]);
        m_out = fdopen(out[0], "r");
        char line[256] = {};
        // Reads at most 255 characters of the first line, newline included.
        if (!m_out || !fgets(line, sizeof line, m_out)) return {};
        return line;
    }

    int WaitForExit() {
        int status = 0;
        // Polls every 50 ms for up to 100 tries, about five seconds. It returns the exit code, 128
        // plus the signal number if the child was killed, or -1 if the child is still running.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Clearing m_pid keeps TearDown from signalling a process that has already been
                // reaped.
                m_pid = -1;
                if (m_out) fclose(m_out);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(50000);
        }
        return -1;
    }

    std::filesystem::path m_tempDir;
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

TEST_P(ServiceProcessTest, AnnouncesServesAndStopsCleanly) {
    const std::string line = Start({"--port", "0", "--data-dir", (m_tempDir / "store").string()});
    const std::string prefix = "listening on http://127.0.0.1:";
    // rfind from position 0 only tests for a prefix. stoi then reads the digits and stops at the
    // newline.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const int port = std::stoi(line.substr(prefix.size()));
    ASSERT_GT(port, 0);

    Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
    Poco::Net::HTTPRequest request("GET", "/router?" + RouterQuery{"upgrade.versionget"}.Build());
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    EXPECT_EQ(response.getStatus(), 200);
    EXPECT_NE(body.find("\"version\""), std::string::npos);
    // The database file must exist in the folder given by --data-dir.
    EXPECT_TRUE(std::filesystem::exists(m_tempDir / "store" / "service.db"));

    // Both signals must lead to a normal exit with status 0, not death by the signal.
    kill(m_pid, GetParam());
    EXPECT_EQ(WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServiceProcessTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
                         });

TEST_F(ServiceProcessTest, RefusesABadPortAndAMissingCatalogue) {
    // 70000 is above 65535, the largest TCP port.
    Start({"--port", "70000"});
    EXPECT_NE(WaitForExit(), 0);
    // Start runs again after the first child was reaped, so m_pid and m_out now refer to the new
    // child.
    Start({"--port", "0", "--catalogue", (m_tempDir / "missing.json").string()});
    EXPECT_NE(WaitForExit(), 0);
}

}  // namespace
}  // namespace Lumoba::Server::Testing
