#pragma once
// The routine commands bound on a harness of their own, with a session
// manager and a clock the test moves, against the local REST server on this
// process's database.
#include <gtest/gtest.h>

#include <memory>

#include "domains/productivity/lumen_day/register.h"
#include "domains/productivity/lumen_day/core/session_manager.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/local_rest.h"
#include "testkit/pg.h"
#include "testkit/temp.h"
#include "testkit/test_instants.h"
#include "testkit/outside.h"

namespace halvo::lumen_day::test {

class RoutineCommands : public ::testing::Test {
 protected:
  RoutineCommands() { commands.app().manage(manager); }
  void SetUp() override {
    HALVO_REQUIRE_PG();
    rest = std::make_unique<halvo::test::LocalRest>();
    rest->write_supabase_store();
    db = rest->database_url();
    halvo::test::truncate_tables(db, {"sessions", "session_inputs"});
  }
  // Inserts a row and answers its id.
  std::string seed(const std::string& type, const std::string& state, const std::string& start,
                   const std::string& end = "", const std::string& steps = "[]") {
    return *halvo::test::query_value(
        db,
        "INSERT INTO sessions (session_type, state, start_time, end_time, completed_steps) "
        "VALUES ($1, $2, $3::timestamptz, NULLIF($4, '')::timestamptz, $5::jsonb) RETURNING id::text",
        {type, state, start, end, steps});
  }
  std::string column(const std::string& id, const std::string& expr) {
    return halvo::test::query_value(db, "SELECT " + expr + " FROM sessions WHERE id = $1::uuid", {id})
        .value_or("<null>");
  }

  time::TestClock clock{halvo::test::utc(2025, 6, 11, 7, 0, 0)};
  std::shared_ptr<SessionManager> manager = std::make_shared<SessionManager>(clock);
  halvo::test::ScopedDataDirs dirs;
  halvo::test::CommandHarness commands{[this](shell::Dispatcher& d) { register_routine_commands(d, halvo::test::loopback_outside().with_clock(clock)); }};
  std::unique_ptr<halvo::test::LocalRest> rest;
  std::string db;
};

}  // namespace halvo::lumen_day::test
