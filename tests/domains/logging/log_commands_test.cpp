#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "domains/logging/commands/log_commands.h"
#include "platform/env/env.h"
#include "platform/store/store.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::log {
namespace {

using ::testing::HasSubstr;

Timestamp at_second(int s) {
  return Timestamp(std::chrono::sys_days(std::chrono::year(2025) / 1 / 1).time_since_epoch() +
                   std::chrono::seconds(s));
}

struct LogLine {
  LogLevel level;
  LogDomain domain;
  std::optional<std::string> module, file, function;
  std::string message;
  std::optional<std::string> component;
};

class LogCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    install_log_store(LogStore{});
    install_log_collector(LogCollector{});
  }
  void TearDown() override {
    install_log_store(std::nullopt);
    install_log_collector(std::nullopt);
  }
  // Exports may go to Documents and the app data folder: both in a temporary folder.
  test::TempDir dir;
  env::ScopedOverride documents{"HALVO_DOCUMENTS_DIR", dir.str()};
  env::ScopedOverride app_data{"HALVO_DATA_DIR", (dir / "appdata").string()};

  // Adds entries one second apart, in the given order.
  void add(const std::vector<LogLine>& lines) {
    auto store = *clone_log_store_handle();
    for (const auto& s : lines) {
      LogScope scope{s.domain, s.module, s.file, s.function, std::nullopt};
      auto e = new_log_entry(s.level, scope, s.message);
      e.timestamp = at_second(next_second_++);
      e.component = s.component;
      ASSERT_TRUE(store.add(std::move(e)));
    }
  }

  std::vector<std::string> messages(const GetLogsResponse& r) {
    std::vector<std::string> out;
    for (const auto& e : r.logs) out.push_back(e->message);
    return out;
  }

  int next_second_ = 0;
};

using V = std::vector<std::string>;

TEST_F(LogCommands, GetLogsFilters) {
  add({
      {LogLevel::Debug, DomainKind::Api, "http", "client", "get", "Request timeout after 30s", std::nullopt},  // t0
      {LogLevel::Info, DomainKind::Productivity, "timehalvo", "buzzer", "start", "tracking started", "oura_sync"},
      {LogLevel::Warn, DomainKind::Health, "oura", "sync_day", "sync_oura_day", "Sync slow", std::nullopt},
      {LogLevel::Error, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt, "Straße gesperrt", ""},
      {LogLevel::Info, DomainKind::Productivity, "timehalvo_tracking", "x", "y", "tracking stopped", std::nullopt},
  });
  struct Case {
    const char* name;
    LogFilter filter;
    std::optional<std::uint64_t> limit;
    V want;
    std::uint64_t total;
  };
  auto f = [](auto fill) {
    LogFilter lf;
    fill(lf);
    return lf;
  };
  auto scope = [](auto fill) {
    ScopeFilter sf;
    fill(sf);
    return sf;
  };
  std::vector<Case> cases = {
      {"everything", {}, std::nullopt, V{"Request timeout after 30s", "tracking started", "Sync slow",
                                          "Straße gesperrt", "tracking stopped"}, 5},
      {"min warn", f([](LogFilter& x) { x.min_level = LogLevel::Warn; }), std::nullopt,
       V{"Sync slow", "Straße gesperrt"}, 2},
      {"domains", f([](LogFilter& x) { x.domains = {DomainKind::Api, DomainKind::Health}; }), std::nullopt,
       V{"Request timeout after 30s", "Sync slow", "Straße gesperrt"}, 3},
      {"custom api is not api", f([](LogFilter& x) { x.domains = {LogDomain::custom("api")}; }), std::nullopt, V{},
       0},
      {"message ignores case", f([](LogFilter& x) { x.message = "TIMEOUT"; }), std::nullopt,
       V{"Request timeout after 30s"}, 1},
      {"message unicode case", f([](LogFilter& x) { x.message = "STRASSE"; }), std::nullopt, V{}, 0},
      {"message unicode lower", f([](LogFilter& x) { x.message = "STRAßE"; }), std::nullopt,
       V{"Straße gesperrt"}, 1},
      {"component case-sensitive", f([](LogFilter& x) { x.component = "Sync"; }), std::nullopt, V{}, 0},
      {"component substring", f([](LogFilter& x) { x.component = "sync"; }), std::nullopt, V{"tracking started"}, 1},
      {"empty component needs one", f([](LogFilter& x) { x.component = ""; }), std::nullopt,
       V{"tracking started", "Straße gesperrt"}, 2},
      {"time range inclusive", f([](LogFilter& x) {
         x.start_time = at_second(1);
         x.end_time = at_second(3);
       }),
       std::nullopt, V{"tracking started", "Sync slow", "Straße gesperrt"}, 3},
      {"scope module", f([&](LogFilter& x) { x.scope_filter = scope([](ScopeFilter& s) { s.module = "tracking"; }); }),
       std::nullopt, V{"tracking stopped"}, 1},
      {"scope domain and function",
       f([&](LogFilter& x) {
         x.scope_filter = scope([](ScopeFilter& s) {
           s.domains = {DomainKind::Productivity};
           s.function = "st";
         });
       }),
       std::nullopt, V{"tracking started"}, 1},
      {"limit keeps oldest", {}, 2, V{"Request timeout after 30s", "tracking started"}, 5},
      {"limit zero", {}, 0, V{}, 5},
      {"limit above matches", f([](LogFilter& x) { x.min_level = LogLevel::Error; }), 10, V{"Straße gesperrt"}, 1},
  };
  for (const auto& c : cases) {
    GetLogsRequest req;
    req.filter = c.filter;
    req.limit = c.limit;
    auto r = get_logs(req);
    ASSERT_THAT(r, IsOk()) << c.name;
    EXPECT_EQ(messages(*r), c.want) << c.name;
    EXPECT_EQ(r->total_count, c.total) << c.name;
    EXPECT_EQ(r->returned_count, c.want.size()) << c.name;
  }
}

TEST_F(LogCommands, FilterLimitAndRequestScopeAreCarriedOnly) {
  add({{LogLevel::Info, DomainKind::Ui, "a", std::nullopt, std::nullopt, "one", std::nullopt},
       {LogLevel::Info, DomainKind::Ui, "b", std::nullopt, std::nullopt, "two", std::nullopt}});
  GetLogsRequest req;
  req.filter.limit = 1;
  req.scope_filter = ScopeFilter{};
  req.scope_filter->module = "zzz";
  auto r = get_logs(req);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->returned_count, 2u);
}

TEST_F(LogCommands, EmptyStore) {
  auto r = get_logs({});
  ASSERT_THAT(r, IsOk());
  EXPECT_TRUE(r->logs.empty());
  EXPECT_EQ(r->total_count, 0u);
  auto c = clear_logs(std::nullopt);
  ASSERT_THAT(c, IsOk());
  EXPECT_EQ(c->deleted_count, 0u);
  EXPECT_EQ(*get_available_domains(), V{});
  EXPECT_EQ(*get_available_modules("api"), V{});
  EXPECT_EQ(*get_available_files("api", "m"), V{});
  EXPECT_EQ(*get_available_functions("api", "m", "f"), V{});
}

TEST_F(LogCommands, ClearLogsByDomain) {
  add({{LogLevel::Info, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt, "a1", std::nullopt},
       {LogLevel::Info, DomainKind::Health, std::nullopt, std::nullopt, std::nullopt, "h1", std::nullopt},
       {LogLevel::Info, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt, "a2", std::nullopt}});
  struct Case {
    std::optional<ClearLogsRequest> request;
    std::uint64_t deleted;
    std::uint64_t left;
  };
  const Case cases[] = {
      {ClearLogsRequest{"API"}, 0, 3},
      {ClearLogsRequest{"api"}, 2, 1},
      {ClearLogsRequest{"nothing"}, 0, 1},
      {ClearLogsRequest{std::nullopt}, 1, 0},
  };
  for (const auto& c : cases) {
    auto r = clear_logs(c.request);
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(r->deleted_count, c.deleted);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(get_logs({})->total_count, c.left);
    EXPECT_EQ(get_log_stats()->stats.total_logs, c.left);
  }
  install_log_store(std::nullopt);
  auto none = clear_logs(std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "Log Store not available");
  EXPECT_FALSE(clone_log_store_handle());  // clearing installs no store
}

TEST_F(LogCommands, ExportFormats) {
  add({{LogLevel::Warn, DomainKind::Api, "http", "client", "get", "one, \"quoted\"", std::nullopt},
       {LogLevel::Info, DomainKind::Ui, std::nullopt, std::nullopt, std::nullopt, "two", std::nullopt},
       {LogLevel::Error, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt, "three", std::nullopt}});
  struct Case {
    std::string format;
    std::string first_line;
  };
  const Case cases[] = {
      {"CSV", "id,timestamp,level,domain,module,file,function,message,context"},
      {"text", "2025-01-01T00:00:00Z [WARN] api/http/client/get: one, \"quoted\""},
      {"Json", ""},
      {"logstash", ""},
  };
  for (const auto& c : cases) {
    ExportLogsRequest req;
    req.format = c.format;
    req.filter.domains = {DomainKind::Api};
    req.file_path = (dir.path() / ("out." + c.format)).string();
    auto r = export_logs(req);
    ASSERT_THAT(r, IsOk()) << c.format;
    EXPECT_EQ(r->exported_count, 2u) << c.format;
    EXPECT_EQ(r->file_path, req.file_path);
    std::ifstream in(req.file_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto body = ss.str();
    EXPECT_EQ(r->file_size_bytes, body.size()) << c.format;
    if (!c.first_line.empty()) {
      EXPECT_EQ(body.substr(0, body.find_first_of("\r\n")), c.first_line) << c.format;
    } else if (c.format == "Json") {
      auto j = json::Value::parse(body);
      ASSERT_EQ(j.size(), 2u);
      EXPECT_EQ(j[1]["message"], "three");
    } else {
      auto second = body.substr(body.find('\n') + 1);
      auto j = json::Value::parse(second.substr(0, second.find('\n')));
      EXPECT_EQ(j["message"], "three");
      EXPECT_EQ(j["@timestamp"], "2025-01-01T00:00:02Z");
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);  // no temporary left
}

TEST_F(LogCommands, TextExportKeepsEachEntryOnItsOwnLine) {
  add({{LogLevel::Info, DomainKind::Api, "mod\nule", std::nullopt, std::nullopt,
        "real\n2025-01-01T00:00:09Z [ERROR] api: forged\r\nbell\x07 esc\x1b[31m del\x7f sep\u2028 tab\t end",
        std::nullopt},
       {LogLevel::Warn, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt,
        "C:\\temp\\new \\n is not a break \\u{a} \\\\ \\x \u00e9", std::nullopt}});
  ExportLogsRequest req;
  req.format = "text";
  req.file_path = (dir / "out.txt").string();
  ASSERT_TRUE(export_logs(req));
  EXPECT_EQ(test::read_file(dir / "out.txt"),
            "2025-01-01T00:00:00Z [INFO] api/mod\\nule: real\\n2025-01-01T00:00:09Z [ERROR] api: forged\\r\\nbell\\u{7} "
            "esc\\u{1b}[31m del\\u{7f} sep\\u{2028} tab\\t end\n"
            "2025-01-01T00:00:01Z [WARN] api: C:\\\\temp\\\\new \\\\n is not a break \\\\u{a} \\\\\\ \\x \u00e9\n");
}

TEST_F(LogCommands, ExportPrettyJsonReplacesTheFile) {
  add({{LogLevel::Info, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt, "a", std::nullopt},
       {LogLevel::Info, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt, "b", std::nullopt}});
  auto path = dir.write("old.json", "previous contents that are much longer than nothing");
  ExportLogsRequest req;
  req.format = "json";
  req.file_path = path.string();
  req.pretty_print = true;
  auto pretty = export_logs(req);
  ASSERT_THAT(pretty, IsOk());
  auto pretty_text = test::read_file(path);
  EXPECT_EQ(std::count(pretty_text.begin(), pretty_text.end(), '\n'), 4);
  req.pretty_print = false;
  ASSERT_TRUE(export_logs(req));
  auto compact_text = test::read_file(path);
  EXPECT_EQ(json::Value::parse(pretty_text), json::Value::parse(compact_text));
  EXPECT_LT(compact_text.size(), pretty_text.size());

  clear_logs(std::nullopt);
  ASSERT_TRUE(export_logs(req));
  EXPECT_EQ(test::read_file(path), "[]\n");
}

TEST_F(LogCommands, ExportRefusals) {
  ExportLogsRequest req;
  req.format = "XML";
  req.file_path = (dir.path() / "x").string();
  auto r = export_logs(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Unsupported format: XML");

  req.format = "json";
  for (std::string bad : {std::string(""), dir.path().string(), (dir.path() / "missing" / "x.json").string()}) {
    req.file_path = bad;
    auto e = export_logs(req);
    EXPECT_FALSE(e) << bad;
  }
}

TEST_F(LogCommands, ExportStaysInItsFoldersAndOffTheApplicationsFiles) {
  add({{LogLevel::Info, DomainKind::Api, std::nullopt, std::nullopt, std::nullopt, "entry", std::nullopt}});
  test::TempDir elsewhere;
  env::ScopedOverride home{"HOME", elsewhere.str()};
  auto bashrc = elsewhere.write(".bashrc", "export PATH\n");
  auto outside = elsewhere.write("outside/file.txt", "kept\n");
  auto tokens = dir.write("appdata/halvo_oauth_tokens.json", "{\"google\":{\"access_token\":\"a\"}}");
  auto opened = store::Store::open("halvo_oauth_tokens.json");
  ASSERT_THAT(opened, IsOk());
  std::filesystem::create_directory_symlink(elsewhere / "outside", dir / "out-dir");
  std::filesystem::create_symlink(outside, dir / "out-link.json");

  struct Case {
    std::string path;
    std::string error;  // empty: written
  };
  const Case cases[] = {
      {tokens.string(), "Failed to export logs: Refusing to write over a file of the application: " + tokens.string()},
      {(dir / "appdata/.halvo_oauth_tokens.json.tmp-1-0").string(), "Refusing to write over a file of the application"},
      {bashrc.string(), "Failed to export logs: Path is outside the allowed folders: " + bashrc.string()},
      {"../../../../tmp/x", "Failed to export logs: Path is outside the allowed folders: ../../../../tmp/x"},
      {(dir / "../x.json").string(), "Path is outside the allowed folders"},
      {(dir / "out-dir/file.txt").string(), "Path is outside the allowed folders"},
      {(dir / "out-dir/new.txt").string(), "Path is outside the allowed folders"},
      {(dir / "out-link.json").string(), "Path is outside the allowed folders"},
      {(dir / "logs.json").string(), ""},
      {(dir / "appdata/exports/logs.json").string(), "No such file or directory"},  // folders are not created
  };
  std::filesystem::create_directories(dir / "appdata/exported");
  for (const auto& c : cases) {
    ExportLogsRequest req;
    req.format = "json";
    req.file_path = c.path;
    auto r = export_logs(req);
    if (c.error.empty()) {
      ASSERT_THAT(r, IsOk()) << c.path;
      struct stat st {};
      ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "an export is the user's alone";
    } else {
      ASSERT_FALSE(r) << c.path;
      EXPECT_THAT(r, HasError(HasSubstr(c.error))) << c.path;
    }
  }
  EXPECT_EQ(test::read_file(tokens), "{\"google\":{\"access_token\":\"a\"}}");
  EXPECT_EQ((*opened)->keys(), std::vector<std::string>{"google"});
  EXPECT_EQ(test::read_file(bashrc), "export PATH\n");
  EXPECT_EQ(test::read_file(outside), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "outside/new.txt"));
  ExportLogsRequest into_data;
  into_data.format = "text";
  into_data.file_path = (dir / "appdata/exported/logs.txt").string();
  EXPECT_TRUE(export_logs(into_data));
}

TEST_F(LogCommands, UpdateConfigAppliesAndSays) {
  UpdateConfigRequest both{LogStoreConfig{}, LogCollectorConfig{}};
  auto r = update_log_config(both);
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message,
            "Store config updated: max_logs=10000, min_level=debug; Collector config updated: sampling_rate=1, "
            "batch_size=100");
  EXPECT_EQ(update_log_config({}).message, "No config updates provided");

  LogStoreConfig store_cfg;
  store_cfg.max_logs = 2;
  store_cfg.min_log_level = LogLevel::Warn;
  LogCollectorConfig col_cfg;
  col_cfg.sampling_rate = 0.25;
  col_cfg.batch_size = 7;
  EXPECT_EQ(update_log_config({store_cfg, std::nullopt}).message, "Store config updated: max_logs=2, min_level=warn");
  EXPECT_EQ(update_log_config({std::nullopt, col_cfg}).message,
            "Collector config updated: sampling_rate=0.25, batch_size=7");
  EXPECT_EQ(clone_log_store_handle()->config().max_logs, 2u);
  EXPECT_EQ(clone_log_collector_handle()->config().batch_size, 7u);
}

TEST_F(LogCommands, Lookups) {
  add({
      {LogLevel::Info, DomainKind::Productivity, "timehalvo", "buzzer", "start", "1", std::nullopt},
      {LogLevel::Info, DomainKind::Productivity, "timehalvo", "buzzer", "stop", "2", std::nullopt},
      {LogLevel::Info, DomainKind::Productivity, "dashboard", "chunks", std::nullopt, "3", std::nullopt},
      {LogLevel::Info, DomainKind::Productivity, "beta", std::nullopt, std::nullopt, "4", std::nullopt},
      {LogLevel::Info, DomainKind::Productivity, "Zeta", std::nullopt, std::nullopt, "5", std::nullopt},
      {LogLevel::Info, DomainKind::Productivity, "time", std::nullopt, std::nullopt, "6", std::nullopt},
      {LogLevel::Info, DomainKind::Productivity, std::nullopt, "orphan", std::nullopt, "7", std::nullopt},
      {LogLevel::Info, DomainKind::Health, "", "f", "g", "8", std::nullopt},
      {LogLevel::Info, DomainKind::Health, "oura", "sync_day", "sync_oura_day", "9", std::nullopt},
  });
  // A custom domain gets into the store once enabled.
  auto cfg = clone_log_store_handle()->config();
  cfg.enabled_domains.push_back(LogDomain::custom("oura"));
  clone_log_store_handle()->apply_config(cfg);
  add({{LogLevel::Info, LogDomain::custom("oura"), "sync", std::nullopt, std::nullopt, "10", std::nullopt}});

  EXPECT_EQ(*get_available_domains(), (V{"health", "oura", "productivity"}));
  EXPECT_EQ(*get_available_modules("productivity"), (V{"Zeta", "beta", "dashboard", "time", "timehalvo"}));
  EXPECT_EQ(*get_available_modules("Productivity"), V{});
  EXPECT_EQ(*get_available_modules("health"), (V{"", "oura"}));
  EXPECT_EQ(*get_available_modules("oura"), V{"sync"});
  EXPECT_EQ(*get_available_files("productivity", "timehalvo"), V{"buzzer"});
  EXPECT_EQ(*get_available_files("health", ""), V{"f"});
  EXPECT_EQ(*get_available_files("productivity", ""), V{});  // an absent module never matches
  EXPECT_EQ(*get_available_files("health", "timehalvo"), V{});
  EXPECT_EQ(*get_available_functions("productivity", "timehalvo", "buzzer"), (V{"start", "stop"}));
  EXPECT_EQ(*get_available_functions("productivity", "dashboard", "chunks"), V{});
}

}  // namespace
}  // namespace halvo::log
