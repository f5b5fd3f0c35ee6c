// Log-call throughput with a full ring, and how long reading the log holds the store's lock
// while writers keep logging.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "domains/logging/commands/log_commands.h"
#include "domains/logging/log.h"
#include "domains/logging/services/log_gate.h"
#include "domains/logging/services/log_store.h"
#include "platform/shell/events.h"

namespace {

using namespace halvo;

void fill_ring() {
  log::start_logging();
  for (int i = 0; i < 10000; ++i)
    log::info("core", {.module = "bench", .file = "logging", .function = "fill"}, "filler line " + std::to_string(i));
}

// Every thread logs; the ring is full from the start, so each add also trims the oldest entry.
void BM_LogCall(benchmark::State& state) {
  if (state.thread_index() == 0) fill_ring();
  for (auto _ : state)
    log::info("productivity", {.module = "timehalvo", .file = "buzzer", .function = "listen"},
              "Tracking started for workspace 7 with a token in it");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCall)->Threads(1)->Threads(8)->UseRealTime();

// Background writers for the reading benchmarks.
class Writers {
 public:
  explicit Writers(int n) {
    for (int i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) log::debug("database", {.module = "pool"}, "query done");
      });
  }
  ~Writers() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The snapshot is exactly what get_logs does under the lock.
void BM_SnapshotLockHoldWithWriters(benchmark::State& state) {
  fill_ring();
  auto store = *log::clone_log_store_handle();
  Writers writers(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto snap = store.snapshot();
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_SnapshotLockHoldWithWriters)->Arg(0)->Arg(4)->Arg(7)->UseRealTime();

// A whole get_logs call (copy, then filter on the copy) while writers run.
void BM_GetLogsWithWriters(benchmark::State& state) {
  fill_ring();
  Writers writers(4);
  log::GetLogsRequest req;
  req.filter.message = "LINE 99";
  for (auto _ : state) {
    auto r = log::get_logs(req);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_GetLogsWithWriters)->UseRealTime();

// How long a log call can be held up by a reader: one thread keeps calling get_logs while this
// one logs; the upper percentiles of the call's time show the reader's lock time as the writer
// sees it (the maximum also holds any preemption of a busy machine). With the argument 1 the
// second thread only spins, which shows what the machine alone adds to the percentiles.
void BM_LogCallWhileReading(benchmark::State& state) {
  fill_ring();
  std::atomic<bool> stop{false};
  const bool reads = state.range(0) == 0;
  std::thread reader([&] {
    log::GetLogsRequest req;
    while (!stop.load(std::memory_order_relaxed))
      if (reads) benchmark::DoNotOptimize(log::get_logs(req));
  });
  std::vector<std::int64_t> ns;
  ns.reserve(1 << 22);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    log::info("api", {.module = "http"}, "request done");
    if (ns.size() < ns.capacity()) ns.push_back((std::chrono::steady_clock::now() - t0).count());
  }
  stop = true;
  reader.join();
  std::sort(ns.begin(), ns.end());
  auto at = [&](double q) { return ns.empty() ? 0.0 : static_cast<double>(ns[static_cast<std::size_t>(q * (ns.size() - 1))]) / 1000; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["p999_us"] = at(0.999);
  state.counters["max_us"] = at(1.0);
}
BENCHMARK(BM_LogCallWhileReading)->Arg(0)->Arg(1)->UseRealTime();

// With the window ready every line is also written as JSON and emitted as `log-event`.
void BM_LogCallToWindow(benchmark::State& state) {
  if (state.thread_index() == 0) {
    fill_ring();
    log::set_window_ready();
  }
  auto token = shell::subscribe([](const shell::Event& e) { benchmark::DoNotOptimize(e.payload.size()); });
  for (auto _ : state)
    log::info("health", {.module = "oura", .file = "sync_day", .function = "sync_oura_day"}, "Fetched 15 endpoints",
              {{"day", "2025-03-14"}, {"records", 15}, {"ratio", 0.25}});
  shell::unsubscribe(token);
  if (state.thread_index() == 0) log::reset_window_gate();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCallToWindow)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
