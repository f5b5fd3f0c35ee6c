/*
 * Checks how a log entry is built from loose texts and written out as JSON. The two steps treat
 * unknown input differently: the level parser answers nothing for a text it does not know, while
 * entry creation falls back to the info level. A domain text without a fixed kind becomes a custom
 * domain with a lowercased name. The JSON and timestamp checks compare exact text, so a change in
 * key order, null handling or fraction width shows up here.
 */
#include <gtest/gtest.h>

#include <regex>

#include "domains/logging/entities/log_entry.h"

namespace halvo::log {
namespace {

TEST(LogLevelParse, TextsAndCases) {
  struct Case {
    std::string text;
    std::optional<LogLevel> want;
  };
  const Case cases[] = {{"debug", LogLevel::Debug}, {"INFO", LogLevel::Info},     {"Warning", LogLevel::Warn},
                        {"WARN", LogLevel::Warn},   {"warning", LogLevel::Warn},  {"Error", LogLevel::Error},
                        {"fatal", std::nullopt},    {"", std::nullopt},           {"trace", std::nullopt},
                        {"err", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_log_level(c.text), c.want) << c.text;
  // The lookup by name is stricter than the parser: it neither folds case nor accepts the
  // "warning" alias, both of which parse_log_level does.
  EXPECT_EQ(log_level_from_name("warning"), std::nullopt);
  EXPECT_EQ(log_level_from_name("Info"), std::nullopt);
}

TEST(LogDomainParse, FixedAndCustom) {
  EXPECT_EQ(parse_log_domain("Health"), LogDomain(DomainKind::Health));
  EXPECT_EQ(parse_log_domain("Oura"), LogDomain::custom("oura"));
  EXPECT_EQ(parse_log_domain("custom"), LogDomain::custom("custom"));
  EXPECT_EQ(parse_log_domain(""), LogDomain::custom(""));
  // Lowercasing has to reach beyond ASCII, since the first letter here takes two bytes in UTF-8.
  EXPECT_EQ(parse_log_domain("ÄPI"), LogDomain::custom("äpi"));
  EXPECT_EQ(log_domain_name(LogDomain::custom("oura")), "oura");
  EXPECT_EQ(log_domain_name(DomainKind::Smarthome), "smarthome");
  // Equality looks at the kind as well as the name, so a custom domain spelled "api" is not the
  // fixed Api domain.
  EXPECT_NE(LogDomain::custom("api"), LogDomain(DomainKind::Api));
}

TEST(CreateLogEntry, DefaultsAndUnknownTexts) {
  auto e = create_log_entry(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "hello");
  EXPECT_EQ(e.level, LogLevel::Info);
  EXPECT_EQ(e.domain, LogDomain(DomainKind::System));
  EXPECT_EQ(e.scope.domain, LogDomain(DomainKind::System));
  EXPECT_TRUE(e.context.is_object());
  EXPECT_EQ(e.source, "backend");

  auto f = create_log_entry("fatal", "Oura", "oura", "sync_day", "sync_oura_day", "x", {{"n", 1}});
  EXPECT_EQ(f.level, LogLevel::Info);
  EXPECT_EQ(f.domain, LogDomain::custom("oura"));
  EXPECT_EQ(f.scope.domain, f.domain);
  EXPECT_EQ(f.scope.module, "oura");
  EXPECT_EQ(f.scope.file, "sync_day");
  EXPECT_EQ(f.scope.function, "sync_oura_day");
  EXPECT_EQ(f.context["n"], 1);
  EXPECT_NE(e.id, f.id);
  LogEntry copy = f;
  EXPECT_EQ(copy.id, f.id);
  // This is the shape of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9,
  // a or b.
  EXPECT_TRUE(std::regex_match(f.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << f.id;
}

TEST(LogEntryJson, KeysInOrderAndNulls) {
  auto e = create_log_entry("warn", "oura", "oura", std::nullopt, "f", "m");
  e.timestamp = Timestamp(std::chrono::sys_days(std::chrono::year(2025) / 3 / 14).time_since_epoch() +
                          std::chrono::hours(8) + std::chrono::minutes(15) + std::chrono::seconds(30) +
                          std::chrono::nanoseconds(123456700));
  auto text = log_entry_json(e);
  // Unset optional fields are written as null rather than left out, and a custom domain becomes an
  // object holding its name.
  EXPECT_EQ(text, "{\"id\":\"" + e.id +
                      "\",\"timestamp\":\"2025-03-14T08:15:30.123456700Z\",\"level\":\"warn\","
                      "\"domain\":{\"custom\":\"oura\"},\"scope\":{\"domain\":{\"custom\":\"oura\"},\"module\":\"oura\","
                      "\"file\":null,\"function\":\"f\",\"line\":null},\"message\":\"m\",\"context\":{},"
                      "\"source\":\"backend\",\"session_id\":null,\"request_id\":null,\"component\":null,"
                      "\"duration_ms\":null,\"stack_trace\":null}");
}

TEST(LogEntryJson, TimestampFractions) {
  auto at = [](long long ns) {
    return Timestamp(std::chrono::sys_days(std::chrono::year(2024) / 1 / 2).time_since_epoch() +
                     std::chrono::nanoseconds(ns));
  };
  // The fraction takes zero, three, six or nine digits, the fewest groups of three that lose
  // nothing: 120000000 ns gives .120, while 1 ns needs all nine.
  EXPECT_EQ(timestamp_text(at(0)), "2024-01-02T00:00:00Z");
  EXPECT_EQ(timestamp_text(at(120000000)), "2024-01-02T00:00:00.120Z");
  EXPECT_EQ(timestamp_text(at(123456000)), "2024-01-02T00:00:00.123456Z");
  EXPECT_EQ(timestamp_text(at(1)), "2024-01-02T00:00:00.000000001Z");
}

}  // namespace
}  // namespace halvo::log
