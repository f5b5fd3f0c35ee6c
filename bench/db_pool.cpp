// Short statements on the pool, one round trip each (BM_PoolShortStatement:
// outside a transaction, where the session settings go with the statement;
// BM_PoolStatementInTransaction: ten inside one transaction, where they go
// with its BEGIN), over the database HALVO_BENCH_PG_URL names, directly or
// through a connection pooler. Statements per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "shared/db/pool.h"

namespace {

std::shared_ptr<halvo::db::Pool> bench_pool(benchmark::State& state) {
  const char* url = std::getenv("HALVO_BENCH_PG_URL");
  if (url == nullptr) {
    state.SkipWithError("HALVO_BENCH_PG_URL not set");
    return nullptr;
  }
  auto pool = halvo::db::Pool::connect_url(url);
  if (!pool) {
    state.SkipWithError(pool.error().text().c_str());
    return nullptr;
  }
  return *pool;
}

void BM_PoolShortStatement(benchmark::State& state) {
  auto pool = bench_pool(state);
  if (!pool) return;
  int i = 0;
  for (auto _ : state) {
    auto row = pool->query_one("SELECT $1::int + 1 AS n", {++i});
    if (!row) state.SkipWithError(row.error().text().c_str());
    benchmark::DoNotOptimize(row);
  }
  state.counters["statements_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoolShortStatement)->Unit(benchmark::kMicrosecond);

void BM_PoolStatementInTransaction(benchmark::State& state) {
  auto pool = bench_pool(state);
  if (!pool) return;
  int i = 0;
  for (auto _ : state) {
    auto tx = pool->begin();
    if (!tx) state.SkipWithError(tx.error().text().c_str());
    for (int k = 0; k < 10 && tx; ++k) benchmark::DoNotOptimize(tx->query_one("SELECT $1::int + 1 AS n", {++i}));
    if (tx) (void)tx->commit();
  }
  state.counters["statements_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 12, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoolStatementInTransaction)->Unit(benchmark::kMicrosecond);

}  // namespace
