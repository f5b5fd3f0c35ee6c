// The pool through PgBouncer in transaction and in session mode, with its
// default startup parameters (and once with "options" dropped, as poolers
// that ignore it do), on a database with the server's defaults and on one
// whose owner set another time zone and date style: every statement answers
// as on a direct connection to a database with the defaults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <memory>

#include "shared/db/pg_pool.h"
#include "shared/db/pool.h"
#include "support/time/clock.h"
#include "testkit/pg.h"
#include "testkit/pgbouncer.h"
#include "testkit/pooler_routes.h"
#include "testkit/result_matchers.h"

namespace halvo::db {
namespace {

using namespace std::chrono_literals;

// A table of the probes' own in both databases.
class ThroughAPooler : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    HALVO_REQUIRE_PGBOUNCER();
    routes_ = std::make_unique<halvo::test::PoolerRoutes>();
    for (const auto* db : {&routes_->defaults(), &routes_->shifted()})
      halvo::test::exec_sql(db->url(), "CREATE TABLE pooler_probe (v int)");
  }
  std::unique_ptr<halvo::test::PoolerRoutes> routes_;
};

// A probe's answer as one text: its rows, or its error.
std::string answer(const Result<Rows>& rows) {
  if (!rows) return "error: " + rows.error().text();
  std::string out;
  for (const auto& row : *rows) {
    for (std::size_t c = 0; c < row.size(); ++c) out += std::string(c ? "|" : "") + std::string(row.raw(c).value_or("NULL"));
    out += "\n";
  }
  return out;
}

std::string status(const Status& s) { return s ? "ok" : "error: " + s.error().text(); }
std::string status(const Result<long>& s) { return s ? "ok" : "error: " + s.error().text(); }

TEST_F(ThroughAPooler, StatementsAnswerAsOnADirectConnection) {
  using Probe = std::function<std::string(Pool&)>;
  const std::vector<std::pair<std::string, Probe>> probes{
      {"session settings",
       [](Pool& p) {
         return answer(p.query(
             "SELECT current_setting('DateStyle'), current_setting('TimeZone'), current_setting('statement_timeout'), "
             "'2024-03-01 08:15:00.25+02'::timestamptz::text, '2024-01-15 20:00:00+00'::timestamptz::date::text, "
             "'2024-01-15 14:00:00'::timestamp::timestamptz::text, "
             "CURRENT_DATE = (now() AT TIME ZONE 'UTC')::date, '2024-01-15'::date::text"));
       }},
      {"bound values",
       [](Pool& p) {
         return answer(p.query("SELECT $1::text, $2::int8, $3::float8, $4::bool, $5::jsonb, $6::text",
                               {"it's; --", 42L, 2.5, true, Param::json(json::Value{{"k", {1, 2}}}), std::nullopt}));
       }},
      {"a refused statement", [](Pool& p) { return answer(p.query("SELECT * FROM no_such_table")); }},
      {"visited rows, then one that fails",
       [](Pool& p) {
         std::string seen;
         auto n = p.visit("SELECT i, (TIMESTAMPTZ '2024-01-15 20:00:00+00' + i * INTERVAL '1 hour')::text "
                          "FROM generate_series(1, 30) AS i",
                          {}, [&](const RowView& r) { seen += std::string(*r.raw(1)) + ";"; });
         auto broke = p.visit("SELECT 1 / (20 - i) FROM generate_series(1, 30) AS i", {}, [](const RowView&) {});
         return seen + (n ? std::to_string(*n) : n.error().text()) + "/" + (broke ? "no error" : broke.error().text());
       }},
      {"a transaction that commits and one that is dropped",
       [](Pool& p) {
         std::string out;
         {
           auto tx = p.begin();
           if (!tx) return "begin: " + tx.error().text();
           out += answer(tx->query("SELECT current_setting('TimeZone'), current_setting('DateStyle')"));
           out += status(tx->execute("INSERT INTO pooler_probe VALUES ($1)", {1}));
           out += status(tx->commit());
         }
         {
           auto tx = p.begin();
           if (!tx) return "begin: " + tx.error().text();
           out += status(tx->execute("INSERT INTO pooler_probe VALUES ($1)", {2}));
         }
         out += answer(p.query("SELECT count(*), max(v) FROM pooler_probe"));
         (void)p.execute("TRUNCATE pooler_probe");
         return out;
       }},
  };

  halvo::test::SameAnswers expected;  // the direct route's to the database with the defaults
  for (const auto& target : routes_->targets()) {
    SCOPED_TRACE(target.name);
    // As the start-up does it, from the URL alone.
    PoolCell cell;
    PoolInitHooks hooks;
    hooks.read_url = [&]() -> Result<std::optional<std::string>> { return std::optional<std::string>(target.url); };
    hooks.pause = [](std::chrono::seconds) {};
    // A route that does not connect fails here and the others still run.
    EXPECT_THAT(cell.init_from_store(hooks), IsOk());
    auto pool = cell.get();
    if (!pool) continue;
    for (const auto& [name, probe] : probes) expected.check(name, probe(**pool));
  }
  EXPECT_EQ(expected["session settings"],
            "ISO, MDY|UTC|1min|2024-03-01 06:15:00.25+00|2024-01-15|2024-01-15 14:00:00+00|t|2024-01-15\n");
  EXPECT_EQ(expected["a refused statement"], "error: error returned from database: relation \"no_such_table\" does not exist");
  EXPECT_THAT(expected["visited rows, then one that fails"],
              ::testing::StartsWith("2024-01-15 21:00:00+00;2024-01-15 22:00:00+00;"));
  EXPECT_THAT(expected["visited rows, then one that fails"],
              ::testing::EndsWith("2024-01-17 02:00:00+00;30/error returned from database: division by zero"));
  EXPECT_EQ(expected["a transaction that commits and one that is dropped"], "UTC|ISO, MDY\nokokok1|1\n");
}

// The check of a connection idle past the bound (one empty statement) passes
// through each pooler, and the statement after it answers as ever, its
// session settings included.
TEST_F(ThroughAPooler, AConnectionIdlePastTheBoundIsCheckedAndServesOn) {
  halvo::test::SameAnswers expected;
  for (const auto& target : routes_->targets()) {
    SCOPED_TRACE(target.name);
    halvo::time::TestClock clock;
    PoolOptions options;
    options.idle_check_after = 1s;
    options.clock = &clock;
    auto pool = Pool::connect_url(target.url, options);
    ASSERT_THAT(pool, IsOk());
    std::string out;
    for (int round = 0; round < 3; ++round) {
      clock.suspend(std::chrono::hours(1));
      out += answer((*pool)->query("SELECT current_setting('TimeZone'), current_setting('DateStyle'), $1::int",
                                   {round}));
    }
    EXPECT_EQ((*pool)->open_connections(), 1u) << "the checked connection stays";
    expected.check("after the checks", out);
  }
  EXPECT_EQ(expected["after the checks"], "UTC|ISO, MDY|0\nUTC|ISO, MDY|1\nUTC|ISO, MDY|2\n");
}

// A statement waiting for a lock another session holds ends at the pool's
// statement limit, whether it runs alone, inside a transaction or as a visit;
// the lock is held before the statement is sent, so no timing decides.
TEST_F(ThroughAPooler, TheStatementLimitEndsAStatementStuckBehindALock) {
  const std::string kTimedOut = "error returned from database: canceling statement due to statement timeout";
  auto locker_pool = Pool::connect_url(routes_->defaults().url());
  ASSERT_THAT(locker_pool, IsOk());
  for (const auto& target : routes_->to(routes_->defaults())) {
    SCOPED_TRACE(target.name);
    auto p = Pool::connect_url(target.url, PoolOptions{.statement_timeout = 300ms, .response_timeout = 30s});
    EXPECT_THAT(p, IsOk());
    if (!p) continue;
    Pool& pool = **p;

    auto lock = (*locker_pool)->begin();
    ASSERT_THAT(lock, IsOk());
    ASSERT_THAT(lock->execute("LOCK TABLE pooler_probe IN ACCESS EXCLUSIVE MODE"), IsOk());

    EXPECT_EQ(answer(pool.query("SELECT * FROM pooler_probe")), "error: " + kTimedOut);
    {
      auto tx = pool.begin();
      ASSERT_THAT(tx, IsOk());
      EXPECT_EQ(answer(tx->query("SELECT current_setting('statement_timeout')")), "300ms\n");
      EXPECT_EQ(answer(tx->query("SELECT * FROM pooler_probe")), "error: " + kTimedOut);
    }
    auto visited = pool.visit("SELECT * FROM pooler_probe", {}, [](const RowView&) {});
    ASSERT_FALSE(visited);
    EXPECT_EQ(visited.error().text(), kTimedOut);

    ASSERT_THAT(lock->rollback(), IsOk());
    EXPECT_EQ(answer(pool.query("SELECT count(*) FROM pooler_probe")), "0\n") << "the pool goes on";
  }
}

}  // namespace
}  // namespace halvo::db
