// Wall time of one day's fifteen Oura requests against a loopback API that delays every answer
// by 200 ms: sent together, a day takes about one delay, not fifteen.
#include <benchmark/benchmark.h>

#include "domains/health/oura/fake_oura.h"
#include "domains/health/oura/sync/day_fetch.h"
#include "testkit/outside.h"

namespace {

void BM_DayFetchWithSlowEndpoints(benchmark::State& state) {
  halvo::test::FakeOura oura;
  oura.force("*", 0, std::nullopt, std::chrono::milliseconds(200));
  const halvo::test::FixedSettings settings{{"HALVO_OURA_BASE_URL", oura.base_url()}};
  const halvo::Outside outside = halvo::test::outside().with_settings(settings);
  const halvo::oura::DayWindow window{"2024-03-01", "2024-03-02", "2024-02-29", "2024-03-08", "2024-03-09"};
  for (auto _ : state) {
    auto fetched = halvo::oura::fetch_oura_day(oura.token(), window, outside);
    if (!fetched.failed_members().empty()) state.SkipWithError("a member failed");
  }
  state.counters["max_in_flight"] = oura.server().max_in_flight();
}
BENCHMARK(BM_DayFetchWithSlowEndpoints)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
