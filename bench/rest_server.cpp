// Cost of a large listing from the local REST server: every row of a table
// in one answer, over loopback through the application's HTTP client. Needs
// the test database (HALVO_TEST_PG_ADMIN_URL, HALVO_TEST_PG_TEMPLATE).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "platform/http/http.h"
#include "testkit/local_rest.h"
#include "testkit/pg.h"

namespace {

void BM_RestServerListsEveryRow(benchmark::State& state) {
  // Checked before LocalRest is built, so a machine without the test database reports a skip with
  // the reason.
  if (const auto pg = halvo::test::pg_status(); !pg.available) {
    state.SkipWithError(("no test database: " + pg.reason).c_str());
    return;
  }
  const long rows = state.range(0);
  halvo::test::LocalRest rest;
  // Dropping the table first gives each size exactly its own rows. Every row has a distinct id, a
  // 32-character label and a time one second after the row before.
  halvo::test::exec_sql(rest.database_url(),
                        fmt::format("DROP TABLE IF EXISTS bench_rows; CREATE TABLE bench_rows AS "
                                    "SELECT i AS id, md5(i::text) AS label, timestamptz '2024-01-01' + i * interval '1 s' AS at "
                                    "FROM generate_series(1, {}) AS i",
                                    rows));
  auto request = halvo::http::Request::get(rest.base_url() + "/rest/v1/bench_rows?select=*&order=id");
  request.header("apikey", rest.api_key());
  auto client = halvo::http::default_client();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = client->send(request);
    // The status is read only when there is a response. The message below makes the same choice:
    // the status if an answer came, otherwise the client's error.
    if (!response || response->status != 200) {
      state.SkipWithError(response ? ("status " + std::to_string(response->status)).c_str() : response.error().text().c_str());
      return;
    }
    // Adds up the body sizes actually received, so the reported rate rests on real traffic and not
    // on an estimate from the row count.
    bytes += response->body.size();
    benchmark::DoNotOptimize(response->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RestServerListsEveryRow)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
