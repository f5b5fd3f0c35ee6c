// Log-call throughput with a full ring, and how long reading the log holds the store's lock
// while writers keep logging.
#include <benchmark/benchmark.h>

#include <atomic>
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
