#include <gtest/gtest.h>

#include "domains/logging/log.h"
#include "domains/logging/services/log_collector.h"
#include "domains/logging/services/log_gate.h"
#include "domains/logging/services/log_store.h"
#include "platform/shell/events.h"
#include "testkit/event_recorder.h"

namespace halvo::log {
namespace {

// The `log-event` payloads emitted while it lives, parsed.
class EventTap {
 public:
  std::vector<json::OrderedValue> payloads() const {
    std::vector<json::OrderedValue> parsed;
    for (const auto& p : recorder_.payloads()) parsed.push_back(json::OrderedValue::parse(p));
    return parsed;
  }

 private:
  halvo::test::EventRecorder recorder_{"log-event"};
};

class LogCall : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_window_gate();
    start_logging();
  }
  void TearDown() override { reset_window_gate(); }
  LogStore store() { return *clone_log_store_handle(); }
};

TEST_F(LogCall, BeforeStartUpNothingIsStoredOrEmitted) {
  install_log_store(std::nullopt);
  install_log_collector(std::nullopt);
  set_window_ready();
  EventTap tap;
  info("api", "early");
  EXPECT_FALSE(clone_log_store_handle());
  EXPECT_TRUE(tap.payloads().empty());
}

TEST_F(LogCall, StoredButNotEmittedUntilWindowReady) {
  EventTap tap;
  info("core", "during setup");
  EXPECT_EQ(store().size(), 1u);
  EXPECT_TRUE(tap.payloads().empty());
  EXPECT_FALSE(window_ready());
  set_window_ready();
  set_window_ready();
  info("core", "after");
  EXPECT_EQ(store().size(), 2u);
  ASSERT_EQ(tap.payloads().size(), 1u);
  EXPECT_EQ(tap.payloads()[0]["message"], "after");
}

TEST_F(LogCall, EmittedEntryIsTheStoredEntryWithKeysInOrder) {
  set_window_ready();
  EventTap tap;
  write_log("WARNING", "Productivity", {"timehalvo", "buzzer", "start_buzzer_listener_simple"}, "auth_token expired",
            {{"password", "secret value"}});
  auto events = tap.payloads();
  ASSERT_EQ(events.size(), 1u);
  const auto& ev = events[0];
  std::vector<std::string> keys;
  for (auto it = ev.begin(); it != ev.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "timestamp", "level", "domain", "scope", "message", "context",
                                            "source", "session_id", "request_id", "component", "duration_ms",
                                            "stack_trace"}));
  std::vector<std::string> scope_keys;
  for (auto it = ev["scope"].begin(); it != ev["scope"].end(); ++it) scope_keys.push_back(it.key());
  EXPECT_EQ(scope_keys, (std::vector<std::string>{"domain", "module", "file", "function", "line"}));
  EXPECT_EQ(ev["level"], "warn");
  EXPECT_EQ(ev["domain"], "productivity");
  EXPECT_EQ(ev["scope"]["module"], "timehalvo");
  EXPECT_EQ(ev["message"], "[MASKED_AUTH]_[MASKED_TOKEN] expired");
  EXPECT_EQ(ev["context"], json::OrderedValue({{"[MASKED_PASSWORD]", "[MASKED_PASSWORD]"}}));

  auto snap = *store().snapshot();
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(json::OrderedValue(snap[0]->id), ev["id"]);
  EXPECT_EQ(snap[0]->message, ev["message"].get<std::string>());
  EXPECT_EQ(log_entry_json(*snap[0]), ev.dump());
}

TEST_F(LogCall, CustomDomainIsEmittedButNotStored) {
  set_window_ready();
  EventTap tap;
  info("oura", {"oura"}, "custom line");
  EXPECT_EQ(store().size(), 0u);
  EXPECT_EQ(store().stats().total_logs, 0u);
  ASSERT_EQ(tap.payloads().size(), 1u);
  EXPECT_EQ(tap.payloads()[0]["domain"], json::OrderedValue({{"custom", "oura"}}));
}

TEST_F(LogCall, EachLineHeldOnceAndOrderedPerThread) {
  for (int i = 0; i < 10001; ++i) debug("database", {.module = "pool"}, std::to_string(i));
  auto stats = store().stats();
  EXPECT_EQ(stats.total_logs, 10001u);
  auto snap = *store().snapshot();
  ASSERT_EQ(snap.size(), 10000u);
  for (std::size_t i = 0; i < snap.size(); ++i) ASSERT_EQ(snap[i]->message, std::to_string(i + 1));
}

TEST_F(LogCall, SampledOutLinesAreStillShown) {
  LogCollectorConfig cfg;
  cfg.sampling_rate = 0.5;
  clone_log_collector_handle()->apply_config(cfg);
  set_window_ready();
  EventTap tap;
  info("api", "one");
  info("api", "two");
  auto snap = *store().snapshot();
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(snap[0]->message, "two");
  EXPECT_EQ(tap.payloads().size(), 2u);
}

TEST_F(LogCall, ALoggingListenerDoesNotBreakTheCall) {
  set_window_ready();
  auto token = shell::subscribe([](const shell::Event& e) {
    if (e.name == "log-event") throw std::runtime_error("listener failed");
  });
  EXPECT_NO_THROW(error("ui", "x"));
  shell::unsubscribe(token);
  EXPECT_EQ(store().size(), 1u);
}

TEST_F(LogCall, ListenerThatLogsDoesNotLoop) {
  set_window_ready();
  EventTap tap;
  auto token = shell::subscribe([](const shell::Event& e) {
    if (e.name == "log-event") info("ui", "seen by the listener");
  });
  info("ui", "first");
  shell::unsubscribe(token);
  EXPECT_EQ(tap.payloads().size(), 1u);
  EXPECT_EQ(store().size(), 2u);
}

}  // namespace
}  // namespace halvo::log
