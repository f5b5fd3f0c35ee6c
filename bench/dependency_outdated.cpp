// The outdated check of a package.json with 200 dependencies against a
// loopback npm registry that takes 100 ms per answer, with no version cache.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "domains/admin/dependencies_update/services/listings.h"
#include "testkit/http_server.h"
#include "testkit/outside.h"
#include "testkit/temp.h"

namespace {

namespace fs = std::filesystem;
using namespace halvo;

void OutdatedCheck200Packages(benchmark::State& state) {
  test::TempDir dir{"halvo-bench-deps"};
  fs::create_directories(dir.path() / "work");
  std::string deps;
  for (int i = 0; i < 200; ++i) deps += fmt::format("{}\"pkg-{}\":\"^1.0.0\"", i ? "," : "", i);
  std::ofstream(dir.path() / "work" / "package.json") << "{\"dependencies\":{" << deps << "}}";
  test::HttpServer registry;
  registry.on("GET", "/*", [](const test::RecordedRequest&, test::Reply& reply) {
    // Asked one after another, 200 packages would take at least 20 s; with ten requests in flight
    // it would be about 2 s. The measured time thus shows how far the requests overlap.
    reply.delay = std::chrono::milliseconds(100);
    // 2.0.0 lies outside ^1.0.0, so every package has to come back as outdated, which the check in
    // the loop relies on.
    reply.body = R"({"version":"2.0.0"})";
  });
  test::ScopedEnv npm_registry{"npm_config_registry", registry.base_url() + "/"};
  // Keeps npm's own update check from adding requests to the counters.
  test::ScopedEnv notifier{"npm_config_update_notifier", "false"};
  const auto old = fs::current_path();
  fs::current_path(dir.path() / "work");
  const auto outside = test::outside();
  for (auto _ : state) {
    fs::remove(dir.path() / ".version_cache.json");
    auto list =
        dependencies_update::read_package_json_dependencies(outside, dependencies_update::NodeJsManager::Npm);
    // Stops the run when the listing is incomplete, so that a quick failure is not reported as a
    // good time.
    if (!list || list->size() != 200 || !(*list)[199].is_outdated) throw std::runtime_error("listing failed");
    benchmark::DoNotOptimize(list);
  }
  fs::current_path(old);
  // Summed over all iterations, not per listing.
  state.counters["requests"] = static_cast<double>(registry.request_count());
  state.counters["max_in_flight"] = registry.max_in_flight();
}
// Most of the time is spent waiting for answers, which CPU time would not show.
BENCHMARK(OutdatedCheck200Packages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
