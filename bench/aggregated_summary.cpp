// The aggregated summary over 10^5 tracked rows: the counting and writing alone
// (BM_Summarise) and the whole command over the test database (BM_SummaryFromDatabase,
// when HALVO_BENCH_PG_URL names a database with the schema loaded). Rows per second
// and the process's peak resident memory in KiB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "domains/productivity/timehalvo/aggregated/summary.h"
#include "shared/db/pg_pool.h"
#include "shared/db/pool.h"
#include "support/time/calendar.h"

namespace {

using namespace std::chrono;
using halvo::aggregated::TrackedRow;

// The same number drives the generated input and both rows_per_s counters. The INSERT in
// BM_SummaryFromDatabase writes its 100000 out in SQL, so the two have to change together or that
// rate is wrong.
constexpr int kRows = 100'000;

std::vector<TrackedRow> rows() {
  std::vector<TrackedRow> out;
  out.reserve(kRows);
  const auto first = halvo::time::at_utc(2020y / January / 1, {8, 0, 0, 0});
  for (int i = 0; i < kRows; ++i) {
    // Starts lie one hour apart while lengths run from 25 to 74 minutes, so some rows overlap the
    // next one: row 35 lasts 60 minutes and ends just as row 36 starts, row 49 lasts 74 and runs
    // 14 minutes into row 50.
    const auto start = first + hours(i);
    // 7 and 13 share no factor, so the rows spread over 91 workspace and aspect pairs; row 91 is
    // back at "Workspace 0", "Aspect 0".
    out.push_back({"Workspace " + std::to_string(i % 7), "Aspect " + std::to_string(i % 13), start,
                   start + minutes(25 + i % 50), i % 3 == 0 ? std::optional<std::string>("note") : std::nullopt});
  }
  return out;
}

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // The kernel keeps this as a high-water mark for the whole process, in KiB on Linux. It does not
  // fall between benchmarks, so a later one also reports what an earlier one needed.
  return u.ru_maxrss;
}

void BM_Summarise(benchmark::State& state) {
  const auto input = rows();
  for (auto _ : state) {
    auto text = halvo::aggregated::write_aggregated_summary(halvo::aggregated::summarise(input, {}));
    benchmark::DoNotOptimize(text);
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_kib"] = static_cast<double>(peak_kib());
}
BENCHMARK(BM_Summarise)->Unit(benchmark::kMillisecond);

void BM_SummaryFromDatabase(benchmark::State& state) {
  const char* url = std::getenv("HALVO_BENCH_PG_URL");
  if (url == nullptr) {
    state.SkipWithError("HALVO_BENCH_PG_URL not set");
    return;
  }
  auto pool = halvo::db::Pool::connect_url(url);
  if (!pool) {
    state.SkipWithError(pool.error().text().c_str());
    return;
  }
  (void)(*pool)->execute("TRUNCATE timehalvo");
  (void)(*pool)->execute(
      "INSERT INTO timehalvo (workspace, aspect, start_time, end_time) SELECT 'W' || (i % 7), 'A' || (i % 13), "
      "timestamptz '2020-01-01 08:00:00+00' + i * interval '1 hour', "
      "timestamptz '2020-01-01 08:25:00+00' + i * interval '1 hour' FROM generate_series(1, 100000) AS i");
  halvo::db::PoolCell cell;
  (void)cell.install(*pool);
  for (auto _ : state) {
    auto text = halvo::aggregated::get_aggregated_summary({}, cell);
    if (!text) state.SkipWithError(text.error().text().c_str());
    benchmark::DoNotOptimize(text);
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_kib"] = static_cast<double>(peak_kib());
}
BENCHMARK(BM_SummaryFromDatabase)->Unit(benchmark::kMillisecond);

}  // namespace
