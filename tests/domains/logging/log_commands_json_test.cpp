// The log commands as the front end calls them: JSON arguments in, JSON text out.
#include <gtest/gtest.h>

#include "domains/logging/register.h"
#include "domains/logging/log.h"
#include "domains/logging/services/log_collector.h"
#include "domains/logging/services/log_gate.h"
#include "domains/logging/services/log_store.h"
#include "platform/env/env.h"
#include "testkit/command_harness.h"
#include "testkit/temp.h"

namespace halvo::log {
namespace {

using Json = json::Value;
using OrderedJson = json::OrderedValue;

class LogCommandsJson : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_window_gate();
    start_logging();
  }
  void TearDown() override {
    install_log_store(std::nullopt);
    install_log_collector(std::nullopt);
  }

  halvo::test::CommandHarness commands_{register_logging_commands};
};

std::vector<std::string> keys(const OrderedJson& o) {
  std::vector<std::string> out;
  for (auto it = o.begin(); it != o.end(); ++it) out.push_back(it.key());
  return out;
}

TEST_F(LogCommandsJson, TenThousandAndOneCalls) {
  for (int i = 0; i < 10001; ++i) info("api", {"http", "client", "send"}, "line " + std::to_string(i));
  auto stats = commands_.ok_json<OrderedJson>("get_log_stats");
  EXPECT_EQ(keys(stats), std::vector<std::string>{"stats"});
  EXPECT_EQ(keys(stats["stats"]), (std::vector<std::string>{"total_logs", "logs_by_level", "logs_by_domain",
                                                             "oldest_log", "newest_log", "estimated_memory_bytes"}));
  EXPECT_EQ(stats["stats"]["total_logs"], 10001);
  EXPECT_EQ(stats["stats"]["logs_by_level"], OrderedJson({{"info", 10001}}));
  EXPECT_EQ(stats["stats"]["estimated_memory_bytes"], 10001 * 500);

  auto logs = commands_.ok_json<OrderedJson>("get_logs", {{"request", {{"filter", {{"domains", Json::array()}}}}}});
  EXPECT_EQ(keys(logs), (std::vector<std::string>{"logs", "total_count", "returned_count"}));
  EXPECT_EQ(logs["total_count"], 10000);
  EXPECT_EQ(logs["returned_count"], 10000);
  ASSERT_EQ(logs["logs"].size(), 10000u);
  EXPECT_EQ(logs["logs"][0]["message"], "line 1");
  EXPECT_EQ(logs["logs"][9999]["message"], "line 10000");
  EXPECT_EQ(logs["logs"][0]["scope"]["module"], "http");
  EXPECT_EQ(logs["logs"][0]["component"], nullptr);
}

TEST_F(LogCommandsJson, GetLogsReadsItsFilter) {
  info("api", "plain");
  warn("health", {"oura"}, "Request timeout after 30s");
  error("productivity", {"timehalvo", "buzzer", "listen"}, "tracking lost");
  struct Case {
    Json filter;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {{{"domains", Json::array()}, {"min_level", "warn"}}, {"Request timeout after 30s", "tracking lost"}},
      {{{"domains", {"health", "productivity"}}, {"message", "TIMEOUT"}}, {"Request timeout after 30s"}},
      {{{"domains", {{{"custom", "api"}}}}}, {}},
      {{{"domains", Json::array()}, {"min_level", nullptr}, {"component", nullptr}}, {"plain", "Request timeout after 30s", "tracking lost"}},
      {{{"domains", Json::array()}, {"end_time", "2000-01-01T00:00:00+02:00"}}, {}},
      {{{"domains", Json::array()}, {"start_time", "2000-01-01T00:00:00Z"}, {"end_time", "2200-01-01T00:00:00-05:00"}},
       {"plain", "Request timeout after 30s", "tracking lost"}},
      // Bounds far from today are held as they are written.
      {{{"domains", Json::array()}, {"start_time", "2300-01-01T00:00:00Z"}}, {}},
      {{{"domains", Json::array()}, {"start_time", "0001-01-01T00:00:00Z"}, {"end_time", "9999-12-31T23:59:59.999999999Z"}},
       {"plain", "Request timeout after 30s", "tracking lost"}},
      {{{"domains", Json::array()}, {"start_time", "1600-02-29T12:00:00+01:00"}, {"end_time", "2262-04-12T00:00:00Z"}},
       {"plain", "Request timeout after 30s", "tracking lost"}},
      {{{"domains", Json::array()}, {"scope_filter", {{"domains", Json::array()}, {"module", "time"}, {"level", "Module"}}}},
       {"tracking lost"}},
      {{{"domains", Json::array()}, {"limit", 1}}, {"plain", "Request timeout after 30s", "tracking lost"}},
  };
  for (const auto& c : cases) {
    auto r = commands_.ok_json<OrderedJson>("get_logs", {{"request", {{"filter", c.filter}}}});
    std::vector<std::string> got;
    for (const auto& e : r["logs"]) got.push_back(e["message"]);
    EXPECT_EQ(got, c.want) << c.filter.dump();
  }
  auto capped = commands_.ok_json<OrderedJson>(
      "get_logs", {{"request", {{"filter", {{"domains", Json::array()}}}, {"limit", 2}}}});
  EXPECT_EQ(capped["returned_count"], 2);
  EXPECT_EQ(capped["total_count"], 3);
  EXPECT_EQ(capped["logs"][1]["message"], "Request timeout after 30s");
}

TEST_F(LogCommandsJson, RefusedArguments) {
  const std::string pre = "invalid args `request` for command `get_logs`: ";
  struct Case {
    Json args;
    std::string want;
  };
  const std::vector<Case> cases = {
      {Json::object(), "invalid args `request` for command `get_logs`: command get_logs missing required key request"},
      {{{"request", nullptr}}, pre + "invalid type: null, expected struct GetLogsRequest"},
      {{{"request", {{"filter", Json::object()}}}}, pre + "missing field `domains`"},
      {{{"request", {{"filter", {{"domains", Json::array()}}}, {"limit", -1}}}},
       pre + "invalid value: integer `-1`, expected u64"},
      {{{"request", {{"filter", {{"domains", Json::array()}}}, {"limit", 2.5}}}},
       pre + "invalid type: floating point `2.5`, expected u64"},
      {{{"request", {{"filter", {{"domains", Json::array()}, {"min_level", "warning"}}}}}},
       pre + "unknown variant `warning`, expected one of `debug`, `info`, `warn`, `error`"},
      {{{"request", {{"filter", {{"domains", {"oura"}}}}}}},
       pre + "unknown variant `oura`, expected one of `api`, `ui`, `database`, `auth`, `health`, `productivity`, "
             "`admin`, `core`, `smarthome`, `settings`, `system`, `custom`"},
      {{{"request", {{"filter", {{"domains", Json::array()}, {"scope_filter", {{"domains", Json::array()}}}}}}}},
       pre + "missing field `level`"},
      {{{"request",
         {{"filter", {{"domains", Json::array()}, {"scope_filter", {{"domains", Json::array()}, {"level", "module"}}}}}}}},
       pre + "unknown variant `module`, expected one of `Domain`, `Module`, `File`, `Function`"},
      {{{"request", {{"filter", {{"domains", Json::array()}, {"start_time", "yesterday"}}}}}},
       pre + "input contains invalid characters"},
      {{{"request", {{"filter", {{"domains", Json::array()}, {"end_time", "+10000-01-01T00:00:00Z"}}}}}},
       pre + "input is out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(commands_.error("get_logs", c.args), c.want) << c.args.dump();
}

TEST_F(LogCommandsJson, ClearLogs) {
  info("api", "a");
  info("api", "b");
  info("health", "h");
  EXPECT_EQ(commands_.ok_json<OrderedJson>("clear_logs", {{"request", {{"domain", "API"}}}}),
            OrderedJson({{"deleted_count", 0}, {"success", true}}));
  EXPECT_EQ(commands_.ok_json<OrderedJson>("clear_logs", {{"request", {{"domain", "api"}}}})["deleted_count"], 2);
  EXPECT_EQ(commands_.ok_json<OrderedJson>("get_log_stats")["stats"]["total_logs"], 1);
  EXPECT_EQ(commands_.ok_json<OrderedJson>("clear_logs", {{"request", nullptr}})["deleted_count"], 1);
  EXPECT_EQ(commands_.ok_json<OrderedJson>("clear_logs")["deleted_count"], 0);
  install_log_store(std::nullopt);
  EXPECT_EQ(commands_.error("clear_logs", Json::object()), "Log Store not available");
}

TEST_F(LogCommandsJson, ExportAndConfig) {
  info("api", "exported");
  test::TempDir dir;
  env::ScopedOverride documents{"HALVO_DOCUMENTS_DIR", dir.str()};
  auto path = (dir.path() / "logs.csv").string();
  auto r = commands_.ok_json<OrderedJson>(
      "export_logs", {{"request", {{"format", "CSV"}, {"filter", {{"domains", Json::array()}}}, {"file_path", path}}}});
  EXPECT_EQ(keys(r), (std::vector<std::string>{"exported_count", "file_size_bytes", "success", "file_path"}));
  EXPECT_EQ(r["exported_count"], 1);
  EXPECT_EQ(r["file_size_bytes"], test::read_file(path).size());
  EXPECT_EQ(commands_.error(
                "export_logs",
                {{"request", {{"format", "XML"}, {"filter", {{"domains", Json::array()}}}, {"file_path", path}}}}),
            "Unsupported format: XML");

  Json store_cfg = {{"max_logs", 10000}, {"min_log_level", "debug"}, {"enabled_domains", {"api", {{"custom", "oura"}}}},
                    {"auto_cleanup", true}, {"cleanup_interval_secs", 300}};
  Json collector_cfg = {{"sampling_rate", 1.0}, {"batch_size", 100}, {"batch_timeout_ms", 1000},
                        {"sensitive_patterns", {"password", "token", "key", "secret", "auth"}}, {"auto_masking", true}};
  EXPECT_EQ(commands_.ok_json<OrderedJson>(
                "update_log_config", {{"request", {{"store_config", store_cfg}, {"collector_config", collector_cfg}}}}),
            OrderedJson({{"success", true},
                          {"message",
                           "Store config updated: max_logs=10000, min_level=debug; Collector config updated: "
                           "sampling_rate=1, batch_size=100"}}));
  // The settings took effect: custom "oura" is admitted now, health is not.
  info("oura", "custom kept");
  info("health", "not enabled");
  EXPECT_EQ(commands_.ok_json<OrderedJson>("get_available_domains"), OrderedJson({"api", "oura"}));

  EXPECT_EQ(commands_.ok_json<OrderedJson>("update_log_config", {{"request", Json::object()}})["message"],
            "No config updates provided");
  Json partial = store_cfg;
  partial.erase("auto_cleanup");
  EXPECT_EQ(commands_.error("update_log_config", {{"request", {{"store_config", partial}}}}),
            "invalid args `request` for command `update_log_config`: missing field `auto_cleanup`");
  Json as_array = {10, "warn", Json::array(), true, 300};
  EXPECT_EQ(
      commands_.ok_json<OrderedJson>("update_log_config", {{"request", {{"store_config", as_array}}}})["message"],
      "Store config updated: max_logs=10, min_level=warn");
}

TEST_F(LogCommandsJson, Lookups) {
  info("productivity", {"timehalvo", "buzzer", "listen"}, "1");
  info("productivity", {"timehalvo", "buzzer", "colour"}, "2");
  info("productivity", {"dashboard"}, "3");
  EXPECT_EQ(commands_.ok_json<OrderedJson>("get_available_domains"), OrderedJson({"productivity"}));
  EXPECT_EQ(commands_.ok_json<OrderedJson>("get_available_modules", {{"domain", "productivity"}}),
            OrderedJson({"dashboard", "timehalvo"}));
  EXPECT_EQ(
      commands_.ok_json<OrderedJson>("get_available_files", {{"domain", "productivity"}, {"module", "timehalvo"}}),
      OrderedJson({"buzzer"}));
  EXPECT_EQ(commands_.ok_json<OrderedJson>("get_available_functions",
                                            {{"domain", "productivity"}, {"module", "timehalvo"}, {"file", "buzzer"}}),
            OrderedJson({"colour", "listen"}));
  EXPECT_EQ(commands_.ok_json<OrderedJson>("get_available_modules", {{"domain", "Productivity"}}),
            OrderedJson::array());
  EXPECT_EQ(commands_.error("get_available_files", {{"domain", "productivity"}}),
            "invalid args `module` for command `get_available_files`: command get_available_files missing required key "
            "module");
  EXPECT_EQ(commands_.error("get_available_modules", {{"domain", 3}}),
            "invalid args `domain` for command `get_available_modules`: invalid type: integer `3`, expected a string");
}

}  // namespace
}  // namespace halvo::log
