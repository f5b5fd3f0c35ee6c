// Cost of one command call: in-process through the dispatcher, and a round
// trip over the bridge socket. Times are per call.
#include <unistd.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "platform/shell/answer.h"
#include "platform/shell/bridge.h"
#include "platform/shell/dispatcher.h"

using namespace halvo;
using namespace halvo::shell;

namespace {

struct Fixture {
  App app;
  Dispatcher d{app};
  Fixture() {
    d.bind("list_midi_ports", [](Call&) -> Result<std::string> { return answer(); });   // synchronous
    d.bind("get_log_stats", [](Call&) -> Result<std::string> { return answer(); });     // asynchronous
  }
};

void BM_DispatchAnsweredByDispatcher(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    bool ok = f.d.dispatch("is_tracking_active", {}, [](Result<std::string> r) { benchmark::DoNotOptimize(r); });
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_DispatchAnsweredByDispatcher);

void BM_DispatchSyncWithoutArguments(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    auto r = f.d.invoke("list_midi_ports");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchSyncWithoutArguments);

void BM_DispatchAsyncWithoutArguments(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    auto r = f.d.invoke("get_log_stats");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchAsyncWithoutArguments)->UseRealTime();

void BM_NameLookup(benchmark::State& state) {
  for (auto _ : state) {
    auto* c = find_command("shared_git_get_comprehensive_status");
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_NameLookup);

void BM_SocketRoundTrip(benchmark::State& state) {
  Fixture f;
  auto dir = std::filesystem::temp_directory_path() / ("halvo-bench-" + std::to_string(::getpid()));
  auto server = bridge::Server::start(dir / "halvo.sock", f.d, {});
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  auto client = bridge::Client::connect(dir / "halvo.sock");
  if (!client) {
    state.SkipWithError(client.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto r = client->invoke("list_midi_ports", Payload());
    benchmark::DoNotOptimize(r);
  }
  (*server)->stop();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SocketRoundTrip)->UseRealTime();

}  // namespace
