#include <gtest/gtest.h>

#include "domains/logging/services/log_collector.h"

namespace halvo::log {
namespace {

LogEntry with_message(std::string m, json::Value context = nullptr) {
  return create_log_entry("info", "api", std::nullopt, std::nullopt, std::nullopt, std::move(m), std::move(context));
}

TEST(Masking, MessageWords) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Token expired", "Token expired"},
      {"auth_token expired", "[MASKED_AUTH]_[MASKED_TOKEN] expired"},
      {"monkey", "mon[MASKED_KEY]"},
      {"password password", "[MASKED_PASSWORD] [MASKED_PASSWORD]"},
      {"secretkey", "[MASKED_SECRET][MASKED_KEY]"},
      {"", ""},
      // where a search can stop short: shorter than a pattern, a partial pattern at the end,
      // false starts right before a match, a match that is the whole text or ends it
      {"ke", "ke"},
      {"passwor", "passwor"},
      {"ttoken kkey", "t[MASKED_TOKEN] k[MASKED_KEY]"},
      {"auth", "[MASKED_AUTH]"},
      {"the key", "the [MASKED_KEY]"},
  };
  LogCollectorConfig cfg;
  for (const auto& c : cases) {
    auto e = with_message(c.in);
    mask_sensitive_fields(cfg, e);
    EXPECT_EQ(e.message, c.out) << c.in;
  }
}

TEST(Masking, ContextKeysAndValues) {
  auto e = with_message("m", {{"API_Key", 1},
                              {"auth_token", 2},
                              {"header", "Bearer token x"},
                              {"nested", {{"v", "Bearer token x"}}},
                              {"list", {"token"}},
                              {"plain", "ok"}});
  mask_sensitive_fields(LogCollectorConfig{}, e);
  json::Value want = {{"[MASKED_KEY]", "[MASKED_KEY]"},
                      {"[MASKED_TOKEN]", "[MASKED_TOKEN]"},
                      {"header", "Bearer [MASKED_TOKEN] x"},
                      {"nested", {{"v", "Bearer token x"}}},
                      {"list", {"token"}},
                      {"plain", "ok"}};
  EXPECT_EQ(e.context, want);

  auto f = with_message("m", {{"token", "a"}, {"access_token", "b"}});
  mask_sensitive_fields(LogCollectorConfig{}, f);
  EXPECT_EQ(f.context, (json::Value{{"[MASKED_TOKEN]", "[MASKED_TOKEN]"}}));

  // The value under a sensitive key never stays in clear, whatever its type.
  auto g = with_message("m", {{"password", "hunter2"}, {"db", {{"host", "h"}}}, {"Secret", {"a", "b"}}});
  mask_sensitive_fields(LogCollectorConfig{}, g);
  EXPECT_EQ(g.context, (json::Value{{"[MASKED_PASSWORD]", "[MASKED_PASSWORD]"},
                                    {"[MASKED_SECRET]", "[MASKED_SECRET]"},
                                    {"db", {{"host", "h"}}}}));
  EXPECT_EQ(log_entry_json(g).find("hunter2"), std::string::npos);
}

TEST(Masking, EmptyPatternIsIgnoredAndUnicodeLabel) {
  LogCollectorConfig cfg;
  cfg.sensitive_patterns = {"", "straße"};
  auto e = with_message("die straße");
  mask_sensitive_fields(cfg, e);
  EXPECT_EQ(e.message, "die [MASKED_STRASSE]");
}

TEST(Sampling, KeepIntervals) {
  struct Case {
    double rate;
    std::vector<bool> kept;  // of the first six lines of one key
  };
  const Case cases[] = {
      {1.0, {true, true, true, true, true, true}},
      {2.0, {true, true, true, true, true, true}},
      {0.5, {false, true, false, true, false, true}},
      {0.3, {false, false, true, false, false, true}},
      {0.7, {true, true, true, true, true, true}},
      {0.0, {false, false, false, false, false, false}},
      {-1.0, {false, false, false, false, false, false}},
      {std::nan(""), {false, false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    LogCollectorConfig cfg;
    cfg.sampling_rate = c.rate;
    LogCollector collector(cfg);
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      auto e = with_message("m");
      EXPECT_EQ(collector.prepare(e), c.kept[i]) << c.rate << " line " << i;
    }
  }
}

TEST(Sampling, CountsPerDomainAndComponent) {
  LogCollectorConfig cfg;
  cfg.sampling_rate = 0.5;
  LogCollector collector(cfg);
  auto api = with_message("m");
  auto ui = create_log_entry("info", "ui", std::nullopt, std::nullopt, std::nullopt, "m");
  EXPECT_FALSE(collector.prepare(api));
  EXPECT_FALSE(collector.prepare(ui));
  auto api2 = with_message("m");
  api2.component = "sync";
  EXPECT_FALSE(collector.prepare(api2));
  EXPECT_TRUE(collector.prepare(api));
}

TEST(Collector, MaskingCanBeSwitchedOff) {
  LogCollectorConfig cfg;
  cfg.auto_masking = false;
  LogCollector collector(cfg);
  auto e = with_message("password");
  EXPECT_TRUE(collector.prepare(e));
  EXPECT_EQ(e.message, "password");
  cfg.auto_masking = true;
  collector.apply_config(cfg);
  EXPECT_TRUE(collector.prepare(e));
  EXPECT_EQ(e.message, "[MASKED_PASSWORD]");
}

}  // namespace
}  // namespace halvo::log
