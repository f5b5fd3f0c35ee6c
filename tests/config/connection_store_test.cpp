#include "config/connection_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "config/register.h"
#include "platform/store/store.h"
#include "shared/db/pool.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/file_size_limit.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::config {
namespace {

using Json = json::Value;
using ::testing::StartsWith;

class ConnectionStore : public ::testing::Test {
 protected:
  std::shared_ptr<store::Store> store() {
    auto s = store::Store::open(kConnectionStoreFile);
    EXPECT_THAT(s, IsOk());
    return *s;
  }

  std::filesystem::path file() const { return dirs_.data() / "halvo_supabase_store.json"; }

  halvo::test::ScopedDataDirs dirs_;
  halvo::test::CommandHarness commands_{register_settings_commands};
};

TEST_F(ConnectionStore, FirstStartReportsEverythingMissing) {
  EXPECT_EQ(commands_.error("get_supabase_config_cmd"), "SUPABASE_URL fehlt");
  EXPECT_EQ(commands_.error("get_database_url_cmd"), "DATABASE_URL fehlt");
  EXPECT_EQ(commands_.ok("debug_store_status"),
            R"({"DATABASE_URL":"[FEHLT]","SUPABASE_KEY":"[FEHLT]","SUPABASE_URL":"[FEHLT]"})");
  EXPECT_FALSE(std::filesystem::exists(file())) << "reading creates no file";
}

TEST_F(ConnectionStore, LoaderChecksUrlThenKeyAndOnlyStringsCount) {
  store()->set("SUPABASE_URL", "http://x");
  EXPECT_EQ(load_supabase_config().error().text(), "SUPABASE_KEY fehlt");
  for (const Json& odd : {Json(5), Json(true), Json(nullptr), Json::array(), Json::object()}) {
    store()->set("SUPABASE_KEY", odd);
    EXPECT_EQ(load_supabase_config().error().text(), "SUPABASE_KEY fehlt") << odd.dump();
    store()->set("DATABASE_URL", odd);
    EXPECT_EQ(read_database_url().error().text(), "DATABASE_URL fehlt") << odd.dump();
  }
  store()->set("SUPABASE_URL", 1);
  EXPECT_EQ(load_supabase_config().error().text(), "SUPABASE_URL fehlt");
}

TEST_F(ConnectionStore, SupabaseConfigRoundTripsByteForByte) {
  ASSERT_EQ(commands_.ok("set_supabase_config", {{"url", "https://x.example/ "}, {"key", "K\xC3\xBC"}}), "null");
  EXPECT_EQ(commands_.ok("get_supabase_config_cmd"), "[\"https://x.example/ \",\"K\xC3\xBC\"]");
  ASSERT_EQ(commands_.ok("set_supabase_config", {{"url", ""}, {"key", ""}}), "null");
  EXPECT_EQ(commands_.ok("get_supabase_config_cmd"), R"(["",""])");
  EXPECT_EQ(commands_.error("set_supabase_config", {{"url", "x"}})
                .rfind("invalid args `key` for command `set_supabase_config`", 0),
            0u);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConnectionStore, DebugStatusShowsPresenceAndLengthOnly) {
  store()->set("DATABASE_URL", "postgres://u:p\xC3\xBC@h/db");  // 20 characters, 21 bytes
  store()->set("SUPABASE_KEY", std::string(40, 'k'));
  store()->set("SUPABASE_URL", "https://proj.example");
  const std::string status = commands_.ok("debug_store_status");
  EXPECT_EQ(status,
            R"({"DATABASE_URL":"[VORHANDEN - 21 Zeichen]","SUPABASE_KEY":"[VORHANDEN - 40 Zeichen]","SUPABASE_URL":"https://proj.example"})");
  EXPECT_EQ(status.find("kkkk"), std::string::npos);
  store()->set("DATABASE_URL", 1);
  store()->set("SUPABASE_KEY", 2);
  store()->set("SUPABASE_URL", 3);
  EXPECT_EQ(commands_.ok("debug_store_status"),
            R"({"DATABASE_URL":"[NICHT-STRING]","SUPABASE_KEY":"[VORHANDEN]","SUPABASE_URL":"[NICHT-STRING]"})");
}

TEST_F(ConnectionStore, NormalizeEncodesOnlyThePassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgres://u:p#w@h:5432/db", "postgres://u:p%23w@h:5432/db"},
      {"postgres://u:a/b?c%d@h/db", "postgres://u:a%2Fb%3Fc%25d@h/db"},
      {"postgres://us er:p@ss:x@h/db", "postgres://us er:p%40ss%3Ax@h/db"},
      {"postgres://u:\xC3\xBC@h", "postgres://u:%C3%BC@h"},
      {"postgres://u:-._~@h", "postgres://u:-._~@h"},
      {"postgres://:p@h", "postgres://:p@h"},
      {"no-scheme:p@h", nullptr},
      {"postgres://u@h/db", nullptr},
      {"postgres://u@h:99999/db", nullptr},
      {"", nullptr},
  };
  for (const auto& [in, want] : cases) {
    const auto got = normalize_database_url(in);
    if (want == nullptr) {
      EXPECT_FALSE(got) << in << " -> " << *got;
    } else {
      EXPECT_EQ(got, want) << in;
    }
  }
}

TEST_F(ConnectionStore, SetDatabaseUrlStoresAcceptedTextOrTheRewrittenOne) {
  struct Case {
    const char* in;
    const char* stored;  // nullptr: refused with `error`
    const char* error;
  } cases[] = {
      {"  postgres://u:p@h:5432/db ", "  postgres://u:p@h:5432/db ", ""},
      {"postgres://u:p\xC3\xA4ss w@h/db", "postgres://u:p\xC3\xA4ss w@h/db", ""},
      {"mysql://u:p@h/db", "mysql://u:p@h/db", ""},
      {"postgres://u:p#w@127.0.0.1:5432/db", "postgres://u:p%23w@127.0.0.1:5432/db", ""},
      {"postgres://u:a/b@h/db", "postgres://u:a%2Fb@h/db", ""},
      {"postgres://u:a?b%@h/db", "postgres://u:a%3Fb%25@h/db", ""},
      {"", nullptr, "Konnte Passwort nicht encodieren"},
      {"db.example.com", nullptr, "Konnte Passwort nicht encodieren"},
      {"postgres://u@h:99999/db", nullptr, "Konnte Passwort nicht encodieren"},
      {"postgres://u:p@h:99999/db", nullptr, "URL nach Encoding immer noch ungültig"},
  };
  for (const auto& c : cases) {
    store()->set("DATABASE_URL", "before");
    auto r = commands_.invoke("set_database_url", {{"url", c.in}});
    if (c.stored) {
      ASSERT_THAT(r, IsOk()) << c.in;
      EXPECT_EQ(*r, "null");
      EXPECT_EQ(commands_.ok("get_database_url_cmd"), Json(c.stored).dump()) << c.in;
    } else {
      ASSERT_FALSE(r) << c.in;
      EXPECT_EQ(r.error().text(), c.error) << c.in;
      EXPECT_EQ(read_database_url().value(), "before") << "a refused URL leaves the value";
    }
  }
}

TEST_F(ConnectionStore, StoredUrlWithReservedPasswordConnects) {
  HALVO_REQUIRE_PG();
  auto admin = db::connect_options_from_url(halvo::test::fresh_database_url());
  ASSERT_THAT(admin, IsOk());
  const std::string url = "postgres://postgres:p#w@" + admin->get("host") + ":" + admin->get("port") + "/" +
                          admin->get("dbname");
  ASSERT_EQ(commands_.ok("set_database_url", {{"url", url}}), "null");
  const std::string stored = read_database_url().value();
  EXPECT_NE(stored.find("p%23w"), std::string::npos);
  auto pool = db::Pool::connect_url(stored);
  ASSERT_THAT(pool, IsOk());
  EXPECT_EQ((*pool)->query_one("SELECT 1 AS one")->i64("one"), 1);
}

// A full disk refuses the save: the command says so, the readers answer what was there before,
// and the next save of the store file (by the other setter) does not write the refused values.
TEST_F(ConnectionStore, ARefusedSaveChangesNothing) {
  ASSERT_EQ(commands_.ok("set_database_url", {{"url", "postgres://u:old@h/db"}}), "null");
  ASSERT_EQ(commands_.ok("set_supabase_config", {{"url", "https://old.example"}, {"key", "OLD"}}), "null");
  const struct Case {
    const char* setter;
    Json refused;
    const char* other_setter;  // the next save of the file, with the values it already holds
    Json other;
  } cases[] = {
      {"set_database_url", {{"url", "postgres://u:new@h/db"}}, "set_supabase_config",
       {{"url", "https://old.example"}, {"key", "OLD"}}},
      {"set_supabase_config", {{"url", "https://new.example"}, {"key", "NEW"}}, "set_database_url",
       {{"url", "postgres://u:old@h/db"}}},
  };
  const std::string before = halvo::test::read_file(file());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setter);
    Result<std::string> r;
    {
      halvo::test::ScopedFileSizeLimit full(1);
      r = commands_.invoke(c.setter, c.refused);
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Save Error: Io(Cannot write " + file().string() + ": File too large)");
    EXPECT_EQ(halvo::test::read_file(file()), before);
    EXPECT_EQ(commands_.ok("get_database_url_cmd"), R"("postgres://u:old@h/db")");
    EXPECT_EQ(commands_.ok("get_supabase_config_cmd"), R"(["https://old.example","OLD"])");

    ASSERT_EQ(commands_.ok(c.other_setter, c.other), "null");
    EXPECT_EQ(Json::parse(halvo::test::read_file(file())), Json::parse(before));
    EXPECT_EQ(commands_.ok("get_database_url_cmd"), R"("postgres://u:old@h/db")");
    EXPECT_EQ(commands_.ok("get_supabase_config_cmd"), R"(["https://old.example","OLD"])");
  }
}

TEST_F(ConnectionStore, UnreadableStoreFileIsAnError) {
  std::filesystem::create_directories(file().parent_path());
  {
    std::ofstream(file()) << "{not json";
  }
  const auto status = commands_.invoke("debug_store_status");
  ASSERT_FALSE(status);
  EXPECT_THAT(status, HasError(StartsWith("Store Build Error: ")));
  EXPECT_EQ(load_supabase_config().error().text().rfind("Store-Fehler: ", 0), 0u);
  EXPECT_EQ(commands_.error("set_database_url", {{"url", "postgres://u:p@h/db"}}).rfind("Store Build Error: ", 0), 0u);
  EXPECT_EQ(halvo::test::read_file(file()), "{not json") << "never replaced";
}

}  // namespace
}  // namespace halvo::config
