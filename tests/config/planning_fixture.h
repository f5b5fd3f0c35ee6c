#pragma once
// A fixture for the planning configuration tests: the planning commands bound
// on a dispatcher, over a pool cell of the test's own that holds a pool on
// this process's test database (empty planning tables at the start of each test).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/register.h"
#include "shared/db/pg_pool.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"

namespace halvo::config::testing {

using Json = json::Value;

inline const std::string kNoPool =
    "DB Pool error: DB-Pool ist nicht initialisiert. Bitte init_pg_pool_from_store() aufrufen.";

// Commands over a cell that stays empty: the pool is not set.
class PlanningCommands : public ::testing::Test {
 protected:
  db::PoolCell cell_;
  halvo::test::CommandHarness commands_{[this](shell::Dispatcher& d) { register_settings_commands(d, halvo::test::db_outside(halvo::test::outside(), cell_)); }};
};

// The same, with a pool on the test database.
class PlanningDb : public PlanningCommands {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    url_ = halvo::test::fresh_database_url();
    auto installed = cell_.install(shared_pool());
    ASSERT_THAT(installed, IsOk());
    halvo::test::truncate_tables(url_, {"timehalvo_settings", "workspace_items"});
  }

  static std::shared_ptr<db::Pool> shared_pool() {
    static std::shared_ptr<db::Pool> pool = [] {
      auto p = db::Pool::connect_url(halvo::test::fresh_database_url());
      if (!p) throw std::runtime_error("test pool: " + p.error().text());
      return *p;
    }();
    return pool;
  }

  void sql(const std::string& text) { halvo::test::exec_sql(url_, text); }
  long count(const std::string& table, const std::string& where = "") {
    return halvo::test::count_rows(url_, table, where);
  }
  std::string value_text(const std::string& text) { return halvo::test::query_value(url_, text).value_or("<null>"); }

  std::string url_;
};

}  // namespace halvo::config::testing
