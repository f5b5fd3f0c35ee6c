/*
 * Exercises a bounded ring of log entries together with its id index and its running statistics.
 * Adding reports success even when an entry is a duplicate or is filtered out, so the tests read
 * the size or a snapshot to learn what was kept. Trimming drops the oldest entries but leaves the
 * statistics counting, whereas clearing rebuilds them from what remains. The last test covers the
 * slot that holds one store for the process.
 */
#include <gtest/gtest.h>

#include "domains/logging/services/log_store.h"

namespace halvo::log {
namespace {

// Each call builds a new entry with its own id, so the store does not take two calls for
// duplicates even when domain and message match.
LogEntry entry(LogDomain domain, std::string message = "m", LogLevel level = LogLevel::Info) {
  return new_log_entry_in_domain(level, std::move(domain), std::move(message));
}

TEST(LogStore, DuplicateIdIsKeptOnce) {
  LogStore store;
  auto e = entry(DomainKind::Api);
  ASSERT_TRUE(store.add(e));
  ASSERT_TRUE(store.add(e));
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.stats().total_logs, 1u);
  // After clearing, the same id is admitted again.
  EXPECT_EQ(*store.clear_all(), 1u);
  ASSERT_TRUE(store.add(e));
  EXPECT_EQ(store.size(), 1u);
}

TEST(LogStore, FullRingDropsOldestButStatisticsKeepCounting) {
  LogStore store;
  std::vector<std::string> ids;
  // One more than the default capacity of 10000, so exactly the entry "0" is pushed out.
  for (int i = 0; i < 10001; ++i) {
    auto e = entry(DomainKind::Core, std::to_string(i));
    ids.push_back(e.id);
    ASSERT_TRUE(store.add(std::move(e)));
  }
  auto snap = *store.snapshot();
  ASSERT_EQ(snap.size(), 10000u);
  EXPECT_EQ(snap.front()->message, "1");
  EXPECT_EQ(snap.back()->message, "10000");
  auto stats = store.stats();
  EXPECT_EQ(stats.total_logs, 10001u);
  EXPECT_EQ(stats.logs_by_domain["core"], 10001u);
  // Adding charges a flat 500 bytes per admitted entry, and the trimmed one stays in the sum.
  EXPECT_EQ(stats.estimated_memory_bytes, 10001u * 500);
  // The trimmed entry's id is free again: offering it anew admits it.
  auto again = entry(DomainKind::Core, "again");
  // This works only if trimming also removes the id from the index; a stale id would make the
  // store take the entry for a duplicate.
  again.id = ids.front();
  ASSERT_TRUE(store.add(std::move(again)));
  EXPECT_EQ(store.snapshot()->back()->message, "again");
}

// A snapshot is a copy as of its moment: entries trimmed afterwards stay in it, and the ring keeps
// its order across the chunks it is stored in.
TEST(LogStore, SnapshotOutlivesTrimmingAcrossChunks) {
  LogStoreConfig cfg;
  cfg.max_logs = 300;
  LogStore store(cfg);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(store.add(entry(DomainKind::Core, std::to_string(i))));
  auto before = *store.snapshot();
  for (int i = 300; i < 1000; ++i) ASSERT_TRUE(store.add(entry(DomainKind::Core, std::to_string(i))));
  ASSERT_EQ(before.size(), 300u);
  // The 700 later adds have pushed all of these entries out of the ring, yet the snapshot still
  // reads them.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(before[i]->message, std::to_string(i));
  auto after = *store.snapshot();
  ASSERT_EQ(after.size(), 300u);
  // With 1000 added and 300 kept, the ring starts at message 700 and ends at 999.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(after[i]->message, std::to_string(700 + i));
  EXPECT_EQ(*store.clear_domain("core"), 300u);
  EXPECT_TRUE(store.snapshot()->empty());
  ASSERT_TRUE(store.add(entry(DomainKind::Core, "fresh")));
  EXPECT_EQ(store.snapshot()->front()->message, "fresh");
}

TEST(LogStore, FilterByLevelAndDomain) {
  LogStoreConfig cfg;
  cfg.min_log_level = LogLevel::Warn;
  LogStore store(cfg);
  ASSERT_TRUE(store.add(entry(DomainKind::Api, "low", LogLevel::Info)));
  // The level would pass, but a custom domain is not among those enabled by default, so the entry
  // is dropped while add still answers true.
  ASSERT_TRUE(store.add(entry(LogDomain::custom("oura"), "custom", LogLevel::Error)));
  ASSERT_TRUE(store.add(entry(DomainKind::Api, "kept", LogLevel::Error)));
  auto snap = *store.snapshot();
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(snap[0]->message, "kept");
  EXPECT_EQ(store.stats().total_logs, 1u);

  cfg.enabled_domains = {LogDomain::custom("oura")};
  store.apply_config(cfg);
  ASSERT_TRUE(store.add(entry(LogDomain::custom("oura"), "now", LogLevel::Error)));
  // The new filter applies to later adds only: "kept" stays in the ring although its Api domain is
  // no longer enabled.
  EXPECT_EQ(store.size(), 2u);
  // An empty set admits no domain at all; it does not mean that filtering is off.
  cfg.enabled_domains.clear();
  store.apply_config(cfg);
  ASSERT_TRUE(store.add(entry(DomainKind::Api, "none", LogLevel::Error)));
  EXPECT_EQ(store.size(), 2u);
}

TEST(LogStore, SmallerCapacityTrimsAtOnce) {
  LogStore store;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.add(entry(DomainKind::Ui, std::to_string(i))));
  LogStoreConfig cfg;
  cfg.max_logs = 2;
  // The ring shrinks during this call without waiting for the next add, leaving "3" and "4" of the
  // five.
  store.apply_config(cfg);
  auto snap = *store.snapshot();
  ASSERT_EQ(snap.size(), 2u);
  EXPECT_EQ(snap[0]->message, "3");
  EXPECT_EQ(store.stats().total_logs, 5u);
}

TEST(LogStore, ClearDomainRebuildsStatistics) {
  LogStore store;
  ASSERT_TRUE(store.add(entry(DomainKind::Health, "a")));
  ASSERT_TRUE(store.add(entry(DomainKind::Api, "bb")));
  ASSERT_TRUE(store.add(entry(DomainKind::Api, "ccc")));
  EXPECT_EQ(store.stats().estimated_memory_bytes, 1500u);

  EXPECT_EQ(*store.clear_domain("Health"), 0u);  // case-sensitive
  auto stats = store.stats();
  EXPECT_EQ(stats.total_logs, 3u);
  // Even a clear that removes nothing recomputes the estimate from the ring, as message length
  // plus 136 for each entry: 137 + 138 + 139 = 414 instead of 1500.
  EXPECT_EQ(stats.estimated_memory_bytes, (1 + 36 + 100) + (2 + 36 + 100) + (3 + 36 + 100));
  ASSERT_TRUE(store.add(entry(DomainKind::Api, "d")));
  // The next add returns to the flat rate for the whole total, 4 * 500, rather than adding 500 to
  // the 414 left by the clear.
  EXPECT_EQ(store.stats().estimated_memory_bytes, 2000u);

  EXPECT_EQ(*store.clear_domain("api"), 3u);
  stats = store.stats();
  EXPECT_EQ(stats.total_logs, 1u);
  // A cleared domain loses its key instead of staying with a count of zero.
  EXPECT_EQ(stats.logs_by_domain.size(), 1u);
  EXPECT_EQ(stats.logs_by_domain["health"], 1u);
  EXPECT_EQ(stats.logs_by_level["info"], 1u);
  auto snap = *store.snapshot();
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(stats.oldest_log, snap[0]->timestamp);
  EXPECT_EQ(stats.newest_log, snap[0]->timestamp);

  // Removed ids are forgotten: the ring and the index agree.
  EXPECT_EQ(*store.clear_all(), 1u);
  EXPECT_EQ(store.stats().total_logs, 0u);
  EXPECT_FALSE(store.stats().oldest_log);
  EXPECT_TRUE(store.snapshot()->empty());
}

TEST(LogStoreSlot, InstallsOneDefaultStore) {
  // The slot outlives a single test, so it is emptied first in case an earlier test left a store
  // there, and again at the end.
  install_log_store(std::nullopt);
  EXPECT_FALSE(clone_log_store_handle());
  auto a = get_or_install_log_store();
  auto b = get_or_install_log_store();
  EXPECT_TRUE(a.same_store(b));
  EXPECT_TRUE(clone_log_store_handle()->same_store(a));
  install_log_store(std::nullopt);
}

}  // namespace
}  // namespace halvo::log
