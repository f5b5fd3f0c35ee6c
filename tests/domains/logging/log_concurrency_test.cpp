// Many threads logging while the log is read and cleared: the ring, its id index and the
// statistics stay in step, and nothing is lost that was not cleared or trimmed.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "domains/logging/commands/log_commands.h"
#include "domains/logging/log.h"
#include "domains/logging/services/log_collector.h"
#include "domains/logging/services/log_store.h"

namespace halvo::log {
namespace {

TEST(LogConcurrency, WritersReadersAndClearing) {
  start_logging();
  LogStoreConfig cfg;
  cfg.max_logs = 500;
  clone_log_store_handle()->apply_config(cfg);

  constexpr int kWriters = 4, kLines = 3000;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([w] {
      for (int i = 0; i < kLines; ++i)
        info(w % 2 ? "api" : "health", {"w" + std::to_string(w)}, std::to_string(i) + " token");
    });
  threads.emplace_back([] {
    for (int i = 0; i < 200; ++i) {
      auto r = get_logs({});
      ASSERT_THAT(r, IsOk());
      ASSERT_LE(r->returned_count, 500u);
      if (i % 50 == 0) (void)clear_logs(ClearLogsRequest{"api"});
    }
  });
  for (auto& t : threads) t.join();
  constexpr int kAfter = 10;
  for (int i = 0; i < kAfter; ++i) info("health", {"after"}, std::to_string(i) + " token");

  auto store = *clone_log_store_handle();
  auto snap = *store.snapshot();
  ASSERT_LE(snap.size(), 500u);
  ASSERT_FALSE(snap.empty());
  std::set<std::string> ids;
  for (const auto& e : snap) {
    ids.insert(e->id);
    EXPECT_NE(e->message.find("[MASKED_TOKEN]"), std::string::npos);
  }
  EXPECT_EQ(ids.size(), snap.size());
  // Each writer's lines keep their order in the ring.
  std::map<std::string, int> last;
  for (const auto& e : snap) {
    int n = std::stoi(e->message);
    auto [it, fresh] = last.emplace(*e->scope.module, n);
    if (!fresh) {
      EXPECT_GT(n, it->second);
      it->second = n;
    }
  }
  auto stats = store.stats();
  EXPECT_GE(stats.total_logs, snap.size());
  EXPECT_LE(stats.total_logs, static_cast<std::uint64_t>(kWriters * kLines + kAfter));
  // Once the writers are done, clearing and re-adding keep ring and index in step.
  EXPECT_EQ(*store.clear_domain("health") + *store.clear_domain("api"), snap.size());
  for (const auto& e : snap) ASSERT_TRUE(store.add(e));
  EXPECT_EQ(store.size(), snap.size());
  install_log_store(std::nullopt);
  install_log_collector(std::nullopt);
}

}  // namespace
}  // namespace halvo::log
