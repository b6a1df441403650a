// "account.get" requests per second against the reference service on loopback, with
// two concurrent keep-alive clients (the browser's worker threads talk to it the same
// way). Prints the rate and the latency percentiles; asserts nothing.
//
//   server_account_get_bench [seconds] [clients]
//
// The clients run in this process beside the service, so they share its two cores.
// When wrk is installed it is run as well, as an outside client with the same signed
// address.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "server/reference_service.h"
#include "tests/server/router_query_builder.h"

using namespace Lumoba::Server;
using Clock = std::chrono::steady_clock;

namespace {

// Sends one keep-alive GET over the given session and returns the whole body; the status is not
// checked, and Poco exceptions reach the caller.
std::string Fetch(Poco::Net::HTTPClientSession& session, const std::string& uri) {
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, uri,
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.setKeepAlive(true);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::string body;
    Poco::StreamCopier::copyToString(session.receiveResponse(response), body);
    return body;
}

}  // namespace

int main(int argc, char** argv) {
    // Both are clamped to at least 1, so a non-numeric argument gives 1, not 0.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;

    char pattern[] = "/tmp/lumoba-service-bench-XXXXXX";
    // mkdtemp rewrites the X characters in place, so pattern then names the created directory.
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path temp = pattern;
    ServiceConfig config;
    // Port 0 lets the service choose a port; it is read back with service->Port().
    config.port = 0;
    config.dataDir = temp / "store";
    config.cataloguePath = LUMOBA_SOURCE_DIR "/server/catalogue.json";
    config.upgradePath = LUMOBA_SOURCE_DIR "/server/upgrade.json";
    config.pagesDir = LUMOBA_SOURCE_DIR "/server/pages";
    std::string error;
    auto service = ReferenceService::Start(config, error);
    if (!service) {
        std::cerr << error << "\n";
        return 1;
    }

    // One user with a realistic tree: the two default groups and ten accounts.
    Poco::Net::HTTPClientSession setup("127.0.0.1", service->Port());
    Testing::RouterQuery reg{
        "user.register",
        {{"userName", "benchuser"}, {"password", "benchpass"}, {"nickname", "bench"}}};
    reg.excluded = {"password"};
    const std::string registered = Fetch(setup, "/router?" + reg.Build());
    // The id is taken by text search instead of JSON parsing: 9 is the length of "userId": with
    // its quotes and colon, and atoll reads the digits after it, so "userId":42, yields "42".
    const auto idStart = registered.find("\"userId\":");
    if (idStart == std::string::npos) {
        std::cerr << "register failed: " << registered << "\n";
        return 1;
    }
    const std::string userId = std::to_string(std::atoll(registered.c_str() + idStart + 9));
    // Ten accounts, titled 游戏 0 to 游戏 9, on the setup session; their replies are ignored.
    for (int i = 0; i < 10; ++i) {
        Testing::RouterQuery save{"account.save",
                                  {{"title", "游戏 " + std::to_string(i)},
                                   {"url", "http://127.0.0.1:18080/games/site/"},
                                   {"userName", "hero" + std::to_string(i)},
                                   {"password", "secret"},
                                   {"pageUserId", "account"},
                                   {"pagePasswordId", "password"}},
                                  {{"userId", userId}}};
        Fetch(setup, "/router?" + save.Build());
    }
    const std::string uri =
        "/router?" + Testing::RouterQuery{"account.get", {}, {{"userId", userId}}}.Build();
    // The sample's size is the only check: a later reply of a different length counts as a
    // failure, but contents are never compared.
    const std::string sample = Fetch(setup, uri);

    std::atomic<bool> stop{false};
    // One vector per client, indexed by c, so the threads write without locks; they are read only
    // after join.
    std::vector<std::vector<double>> latencies(clients);
    std::vector<long> failures(clients, 0);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Poco::Net::HTTPClientSession session("127.0.0.1", service->Port());
            // A relaxed load only has to see the flag eventually; the joins below order the writes
            // to latencies and failures before they are read.
            while (!stop.load(std::memory_order_relaxed)) {
                const auto begin = Clock::now();
                try {
                    if (Fetch(session, uri).size() != sample.size()) ++failures[c];
                } catch (const Poco::Exception&) {
                    ++failures[c];
                    // Closes the connection so the next Fetch opens a fresh one instead of reusing
                    // a broken stream.
                    session.reset();
                }
                // Failed requests are timed too, so the request count and percentiles include
                // them.
                latencies[c].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
            }
        });
    }
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    // Measured until every thread has joined, so it covers each client's last request and is
    // slightly more than seconds.
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();

    std::vector<double> all;
    long failed = 0;
    for (int c = 0; c < clients; ++c) {
        all.insert(all.end(), latencies[c].begin(), latencies[c].end());
        failed += failures[c];
    }
    std::sort(all.begin(), all.end());
    // Index p * size, clamped to the last element: 1000 samples give p99 at index 990. With no
    // samples it returns 0.
    auto percentile = [&](double p) {
        return all.empty()
                   ? 0.0
                   : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
    };
    std::cout << "account.get on loopback, " << clients << " keep-alive clients, " << seconds
              << " s, reply " << sample.size() << " bytes\n"
              << "  requests:     " << all.size() << " (" << failed << " failed)\n"
              << "  requests/s:   " << static_cast<long>(all.size() / elapsed) << "\n"
              << "  latency p50:  " << percentile(0.50) << " us\n"
              << "  latency p99:  " << percentile(0.99) << " us\n";

    // wrk runs only when the shell finds it, with as many threads and connections as clients, over
    // the same URI.
    if (std::system("command -v wrk >/dev/null 2>&1") == 0) {
        const std::string command = "wrk -t" + std::to_string(clients) + " -c" +
                                    std::to_string(clients) + " -d" + std::to_string(seconds) +
                                    "s --latency '" + service->BaseUrl() + uri + "'";
        std::cout << "\nwrk, " << clients << " connections:\n" << std::flush;
        if (std::system(command.c_str()) != 0) std::cout << "  wrk failed\n";
    }

    // The service is stopped before its data directory is removed; removal errors are ignored
    // through ec.
    service.reset();
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
    return 0;
}
