// How many signed router requests BuildRequest makes per second.
#include <benchmark/benchmark.h>
#include <json/value.h>

#include "service/router_client.h"
#include "service/router_method.h"

namespace {

using Lumoba::Service::RouterClient;

// The sender callback only adds up URL lengths, so nothing goes over the network; DoNotOptimize
// keeps that sum from being discarded.
void BM_BuildRequestAppGetName(benchmark::State& state) {
    std::size_t bytes = 0;
    RouterClient client("http://127.0.0.1:18080/router?",
                        [&](std::int32_t, const std::string& url) { bytes += url.size(); });
    const Lumoba::Service::RouterParams encoded{{"Letters", "canvas"}};
    for (auto _ : state) {
        client.BuildRequest(encoded, {}, Lumoba::Service::kAppGetName, 0, {});
    }
    benchmark::DoNotOptimize(bytes);
    // One item per iteration, so the report gives requests built per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildRequestAppGetName);

void BM_SendJsonRequestAccountSave(benchmark::State& state) {
    std::size_t bytes = 0;
    RouterClient client("http://127.0.0.1:18080/router?",
                        [&](std::int32_t, const std::string& url) { bytes += url.size(); });
    client.SetCurrentUserId(4503599627370495);
    // A full account record, with long title and URL strings, so the serialisation and signing
    // cost of a realistic save is measured.
    Json::Value record(Json::objectValue);
    record["title"] = "A game account with a fairly long title for the list";
    record["url"] = "http://games.example.net/server/42/login?from=lumoba";
    record["userName"] = "player_one";
    record["password"] = "correct horse battery staple";
    record["pageUserId"] = "username";
    record["pagePasswordId"] = "password";
    record["timestamp"] = Json::Int64(1700000000123);
    record["accountGroupId"] = 12;
    for (auto _ : state) {
        client.SendJsonRequest(record, Lumoba::Service::kAccountSave, 7);
    }
    benchmark::DoNotOptimize(bytes);
    // One item per iteration, so the report gives requests per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendJsonRequestAccountSave);

}  // namespace
