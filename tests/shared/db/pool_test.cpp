#include "shared/db/pool.h"
#include "support/time/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

#include "shared/db/connect_options.h"
#include "testkit/pg.h"
#include "testkit/relayed_pg.h"
#include "testkit/result_matchers.h"

namespace halvo::db {
namespace {

using halvo::test::fresh_database_url;
using ::testing::HasSubstr;
using ::testing::Lt;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    url_ = fresh_database_url();
    auto p = Pool::connect_url(url_);
    ASSERT_THAT(p, IsOk());
    pool_ = *p;
  }
  std::string url_;
  std::shared_ptr<Pool> pool_;
};

TEST_F(PoolTest, SessionSettingsHold) {
  auto row = pool_->query_one(
      "SELECT current_setting('DateStyle') AS ds, current_setting('TimeZone') AS tz, "
      "current_setting('client_encoding') AS enc, '2024-03-01 08:15:00.25+02'::timestamptz::text AS ts");
  ASSERT_THAT(row, IsOk());
  EXPECT_EQ(row->text("ds"), "ISO, MDY");
  EXPECT_EQ(row->text("tz"), "UTC");
  EXPECT_EQ(row->text("enc"), "UTF8");
  EXPECT_EQ(row->text("ts"), "2024-03-01 06:15:00.25+00");
}

TEST_F(PoolTest, BoundParametersAndTypedReaders) {
  auto rows = pool_->query(
      "SELECT $1::text AS t, $2::int8 AS n, $3::float8 AS f, $4::bool AS b, $5::jsonb AS j, $6::text AS nothing",
      {"Robert'); DROP TABLE x;--", 42L, 2.5, true, Param::json(json::Value{{"k", {1, 2}}}), std::nullopt});
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 1u);
  const Row& r = (*rows)[0];
  EXPECT_EQ(r.text("t"), "Robert'); DROP TABLE x;--");
  EXPECT_EQ(r.i64("n"), 42);
  EXPECT_EQ(r.f64("f"), 2.5);
  EXPECT_EQ(r.boolean("b"), true);
  EXPECT_EQ(r.json("j"), (json::Value{{"k", {1, 2}}}));
  EXPECT_EQ(r.opt_text("nothing").value(), std::nullopt);
  EXPECT_EQ(r.text("nothing").error().text(),
            "error occurred while decoding column \"nothing\": unexpected null; try decoding as an `Option`");
  EXPECT_EQ(r.text("missing").error().text(), "no column found for name: missing");
  EXPECT_FALSE(r.i64("t"));
}

TEST_F(PoolTest, ErrorsAndNoRow) {
  auto bad = pool_->query("SELECT * FROM no_such_table");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "error returned from database: relation \"no_such_table\" does not exist");
  auto none = pool_->query_one("SELECT 1 WHERE false");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), kNoRowsText);
  auto opt = pool_->query_opt("SELECT 1 WHERE false");
  ASSERT_THAT(opt, IsOk());
  EXPECT_FALSE(*opt);
  EXPECT_TRUE(pool_->query("SELECT 1")) << "the pool still works after errors";
}

// Visiting hands over the same texts a query keeps, in order, NULLs as none;
// a statement the server refuses fails with the query's text and visits
// nothing; one that fails part way fails with the same text as the query,
// and the session goes on.
TEST_F(PoolTest, VisitedRowsAreTheQuerysRows) {
  const char* sql =
      "SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'v' || i || ' ü' END AS t, $1::text AS p "
      "FROM generate_series(1, 2000) AS i ORDER BY i DESC";
  const Params params{"bound"};
  auto kept = pool_->query(sql, params);
  ASSERT_THAT(kept, IsOk());
  std::size_t at = 0;
  auto visited = pool_->visit(sql, params, [&](const RowView& r) {
    ASSERT_LT(at, kept->size());
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(r.raw(c), (*kept)[at].raw(c)) << "row " << at << " column " << c;
    EXPECT_EQ(r.raw(3), std::nullopt);
    ++at;
  });
  ASSERT_THAT(visited, IsOk());
  EXPECT_EQ(*visited, 2000u);
  EXPECT_EQ(at, 2000u);

  bool called = false;
  auto bad = pool_->visit("SELECT * FROM no_such_table", {}, [&](const RowView&) { called = true; });
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), pool_->query("SELECT * FROM no_such_table").error().text());
  EXPECT_FALSE(called);

  // Enough rows that the server sends some before it reaches the failing one.
  const char* part_way = "SELECT repeat('x', 100) || i AS v, 1 / (30000 - i) AS q FROM generate_series(1, 40000) AS i";
  std::size_t before_failure = 0;
  auto broke = pool_->visit(part_way, {}, [&](const RowView& r) {
    EXPECT_EQ(r.raw(0), "x" + std::string(99, 'x') + std::to_string(before_failure + 1));
    ++before_failure;
  });
  ASSERT_FALSE(broke);
  EXPECT_EQ(broke.error().text(), pool_->query(part_way).error().text());
  EXPECT_EQ(broke.error().text(), "error returned from database: division by zero");
  EXPECT_LT(before_failure, 30000u);
  auto after = pool_->query_one("SELECT 7 AS n");
  ASSERT_THAT(after, IsOk());
  EXPECT_EQ(after->i64("n"), 7);
}

TEST_F(PoolTest, TransactionsCommitAndAbandonedOnesRollBack) {
  ASSERT_TRUE(pool_->execute("DROP TABLE IF EXISTS pool_tx"));
  ASSERT_TRUE(pool_->execute("CREATE TABLE pool_tx (v int)"));
  {
    auto tx = pool_->begin();
    ASSERT_THAT(tx, IsOk());
    ASSERT_TRUE(tx->execute("INSERT INTO pool_tx VALUES ($1)", {1}));
    ASSERT_TRUE(tx->commit());
  }
  {
    auto tx = pool_->begin();
    ASSERT_THAT(tx, IsOk());
    ASSERT_TRUE(tx->execute("INSERT INTO pool_tx VALUES ($1)", {2}));
    // dropped without commit
  }
  {
    // A statement error inside a transaction; the lease goes back mid-transaction.
    auto lease = pool_->acquire();
    ASSERT_THAT(lease, IsOk());
    ASSERT_TRUE((*lease)->execute("BEGIN"));
    ASSERT_TRUE((*lease)->execute("INSERT INTO pool_tx VALUES (3)"));
  }
  auto n = pool_->query_one("SELECT count(*) AS n, max(v) AS m FROM pool_tx");
  ASSERT_THAT(n, IsOk());
  EXPECT_EQ(n->i64("n"), 1);
  EXPECT_EQ(n->i64("m"), 1);
  ASSERT_TRUE(pool_->execute("DROP TABLE pool_tx"));
}

TEST_F(PoolTest, AtMostFiveConnectionsAndWaitersTimeOut) {
  auto p = Pool::connect_url(url_, PoolOptions{.max_connections = 5, .acquire_timeout = std::chrono::milliseconds(200)});
  ASSERT_THAT(p, IsOk());
  auto pool = *p;
  EXPECT_EQ(pool->open_connections(), 1u) << "one connection opened eagerly";
  std::vector<Lease> held;
  for (int i = 0; i < 5; ++i) {
    auto l = pool->acquire();
    ASSERT_THAT(l, IsOk());
    held.push_back(std::move(*l));
  }
  EXPECT_EQ(pool->open_connections(), 5u);
  auto sixth = pool->acquire();
  ASSERT_FALSE(sixth);
  EXPECT_EQ(sixth.error().text(), "pool timed out while waiting for an open connection");

  // A waiter gets the connection that is given back.
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    auto l = pool->acquire();
    got = l.has_value();
  });
  held.pop_back();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_LE(pool->open_connections(), 5u);
}

// Holds `n` connections of the pool at once and gives them back: the pool then
// keeps that many idle. Answers their server processes.
std::vector<int> fill_idle(Pool& pool, int n, const std::string& setup = "") {
  std::vector<Lease> held;
  std::vector<int> pids;
  for (int i = 0; i < n; ++i) {
    auto l = pool.acquire();
    EXPECT_THAT(l, IsOk());
    if (!l) break;
    if (!setup.empty()) {
      EXPECT_TRUE((*l)->execute(setup));
    }
    pids.push_back((*l)->backend_pid());
    held.push_back(std::move(*l));
  }
  return pids;
}

void wait_until_gone(const std::string& url, const std::vector<int>& pids) {
  for (int round = 0; round < 200; ++round) {
    bool any = false;
    for (int pid : pids)
      any |= !halvo::test::query(url, "SELECT 1 FROM pg_stat_activity WHERE pid = " + std::to_string(pid)).rows.empty();
    if (!any) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FAIL() << "the server processes did not end";
}

TEST_F(PoolTest, ConnectionsTheServerClosedWhileIdleAreReplacedUnnoticed) {
  ASSERT_TRUE(pool_->execute("DROP TABLE IF EXISTS pool_saved"));
  ASSERT_TRUE(pool_->execute("CREATE TABLE pool_saved (v int)"));
  struct Case {
    std::string name;
    std::string setup;  // run on each pooled connection before it goes idle
    bool terminate;     // pg_terminate_backend on the pooled sessions
  };
  const Case cases[] = {
      {"terminated", "", true},
      {"idle_session_timeout", "SET idle_session_timeout = '500ms'", false},
  };
  for (const auto& c : cases) {
    auto pids = fill_idle(*pool_, 5, c.setup);
    ASSERT_EQ(pool_->idle_connections(), 5u) << c.name;
    if (c.terminate)
      for (int pid : pids) halvo::test::exec_sql(url_, "SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    wait_until_gone(url_, pids);
    for (int i = 0; i < 5; ++i) {
      auto r = pool_->query_one("SELECT pg_backend_pid() AS pid");
      ASSERT_THAT(r, IsOk()) << c.name << " call " << i;
    }
    {
      auto tx = pool_->begin();
      ASSERT_THAT(tx, IsOk()) << c.name;
      ASSERT_TRUE(tx->execute("INSERT INTO pool_saved VALUES (1)"));
      ASSERT_TRUE(tx->commit());
    }
    // Sessions without the short idle limit from here on.
    (void)fill_idle(*pool_, 5, "SET idle_session_timeout = 0");
  }
  EXPECT_EQ(pool_->query_one("SELECT count(*) AS n FROM pool_saved")->i64("n"), 2);
  ASSERT_TRUE(pool_->execute("DROP TABLE pool_saved"));
}

// The server forgets the pooled sessions without a word while this machine
// sleeps (the relay closes only the server's side, and answers what the pool
// sends afterwards with a reset), and the idle clock jumps by the time slept.
// A read and a write after the jump succeed, each reaching the server once;
// a connection idle within the bound goes out unchecked, and one idle past it
// costs one round trip more.
TEST_F(PoolTest, ConnectionsIdleAcrossASleepAreCheckedBeforeUse) {
  halvo::test::RelayedPg relayed(url_);
  halvo::time::TestClock clock;
  PoolOptions options;
  options.idle_check_after = std::chrono::seconds(1);
  options.clock = &clock;
  auto p = Pool::connect_url(relayed.url(), options);
  ASSERT_THAT(p, IsOk());
  auto pool = *p;
  ASSERT_TRUE(pool->execute("CREATE TABLE slept (v text)"));
  (void)fill_idle(*pool, 3);
  const std::string read = "SELECT 'read after the sleep' AS v";
  const std::string write = "INSERT INTO slept VALUES ('written after the sleep')";
  relayed.relay().count_sent(read);
  relayed.relay().count_sent(write);

  struct Case {
    std::string name;
    std::chrono::nanoseconds idle;
    bool forgotten;                            // the server dropped the sessions meanwhile
    std::optional<std::uint64_t> round_trips;  // of the read and the write
    std::uint64_t connections;                 // opened for them
  };
  const std::vector<Case> cases{
      {"used again at once", {}, false, 2, 0},
      {"idle past the bound", std::chrono::seconds(2), false, 3, 0},  // the write finds it used just now
      {"asleep for 8 h, all three forgotten", std::chrono::hours(8), true, std::nullopt, 1},
  };
  std::uint64_t reached = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    relayed.relay().reset_counts();
    if (c.forgotten) relayed.relay().forget_connections();
    clock.suspend(c.idle);
    auto r = pool->query_one(read);
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(r->text("v"), "read after the sleep");
    auto w = pool->execute(write);
    ASSERT_THAT(w, IsOk());
    EXPECT_EQ(*w, 1);
    ++reached;
    EXPECT_EQ(relayed.relay().sent(read), reached) << "each statement reaches the server once";
    EXPECT_EQ(relayed.relay().sent(write), reached);
    if (c.round_trips) {
      EXPECT_EQ(relayed.relay().counts().round_trips, *c.round_trips);
    }
    EXPECT_EQ(relayed.relay().counts().connections, c.connections);
  }
  EXPECT_EQ(halvo::test::count_rows(url_, "slept"), 3);
  EXPECT_EQ(pool->open_connections(), 1u) << "the forgotten sessions are closed, one fresh one serves";
}

TEST_F(PoolTest, StatementsEndAtTheirTimeLimit) {
  auto p = Pool::connect_url(url_, PoolOptions{.statement_timeout = std::chrono::milliseconds(300),
                                               .response_timeout = std::chrono::seconds(20)});
  ASSERT_THAT(p, IsOk());
  auto pool = *p;
  EXPECT_EQ(pool->query_one("SELECT current_setting('statement_timeout') AS t")->text("t"), "300ms");
  ASSERT_TRUE(pool->execute("DROP TABLE IF EXISTS pool_locked"));
  ASSERT_TRUE(pool->execute("CREATE TABLE pool_locked (v int)"));

  // Another session holds a lock the statement waits for.
  auto other = pool_->begin();
  ASSERT_THAT(other, IsOk());
  ASSERT_TRUE(other->execute("LOCK TABLE pool_locked IN ACCESS EXCLUSIVE MODE"));
  auto waited = pool->query("SELECT * FROM pool_locked");
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().text(), "error returned from database: canceling statement due to statement timeout");
  auto slow = pool->query("SELECT pg_sleep(10)");
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().text(), "error returned from database: canceling statement due to statement timeout");
  ASSERT_TRUE(other->rollback());
  EXPECT_TRUE(pool->query("SELECT * FROM pool_locked")) << "the pool goes on";
  ASSERT_TRUE(pool->execute("DROP TABLE pool_locked"));
}

TEST_F(PoolTest, AFrozenServerIsGivenUpAtTheResponseLimit) {
  auto p = Pool::connect_url(url_, PoolOptions{.statement_timeout = std::chrono::seconds(60),
                                               .response_timeout = std::chrono::milliseconds(500)});
  ASSERT_THAT(p, IsOk());
  auto pool = *p;
  int pid = 0;
  {
    auto lease = pool->acquire();
    ASSERT_THAT(lease, IsOk());
    pid = (*lease)->backend_pid();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0) << "the test server runs as this user";
    auto r = (*lease)->query("SELECT 1");
    ::kill(pid, SIGCONT);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "database did not answer within 0.5 s");
    EXPECT_FALSE((*lease)->healthy());
    EXPECT_EQ((*lease)->query("SELECT 1").error().text(), "database connection was given up");
  }
  {
    // A visit has the same limit for its whole statement.
    auto lease = pool->acquire();
    ASSERT_THAT(lease, IsOk());
    pid = (*lease)->backend_pid();
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    auto r = (*lease)->visit("SELECT i FROM generate_series(1, 10) AS i", {}, [](const RowView&) {});
    ::kill(pid, SIGCONT);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "database did not answer within 0.5 s");
    EXPECT_FALSE((*lease)->healthy());
  }
  EXPECT_EQ(pool->open_connections(), 0u) << "the stuck session is closed, not pooled";
  auto again = pool->query_one("SELECT pg_backend_pid() AS pid");
  ASSERT_THAT(again, IsOk());
  EXPECT_NE(again->i64("pid").value(), pid);
}

// The server ends the session while a statement runs (the statement ends its
// own server process): alone, inside a transaction and visited, the statement
// fails with the server's text, the broken connection is closed rather than
// pooled, and the next statement runs on a fresh one.
TEST_F(PoolTest, AStatementWhoseSessionEndsFailsWithTheServersText) {
  const std::string ends = "SELECT pg_terminate_backend(pg_backend_pid())";
  struct Case {
    std::string name;
    std::function<Status(Pool&)> run;
  };
  const std::vector<Case> cases{
      {"alone", [&](Pool& p) -> Status { HALVO_TRY(p.query(ends)); return {}; }},
      {"in a transaction",
       [&](Pool& p) -> Status {
         HALVO_ASSIGN_OR_RETURN(auto tx, p.begin());
         HALVO_TRY(tx.query(ends));
         return {};
       }},
      {"visited", [&](Pool& p) -> Status { HALVO_TRY(p.visit(ends, {}, [](const RowView&) {})); return {}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Pool::connect_url(url_);
    ASSERT_THAT(p, IsOk());
    auto pool = *p;
    const int pid = pool->query_one("SELECT pg_backend_pid() AS pid")->i64("pid").value();
    EXPECT_EQ(c.run(*pool).error().text(), "error returned from database: terminating connection due to administrator command");
    EXPECT_EQ(pool->open_connections(), 0u) << "the ended session is not pooled";
    auto again = pool->query_one("SELECT pg_backend_pid() AS pid");
    ASSERT_THAT(again, IsOk());
    EXPECT_NE(again->i64("pid").value(), pid);
  }
}

TEST_F(PoolTest, JsonColumnsAreReadThroughTheJsonLayer) {
  std::string deep = std::string(200, '[') + std::string(200, ']');
  auto rows = pool_->query("SELECT $1::jsonb AS deep, ('1' || repeat('0', 400))::jsonb AS big, "
                           "'{\"a\": 1e400}'::json AS huge, '{\"k\": [1, 2.5, null]}'::jsonb AS fine",
                           {deep});
  ASSERT_THAT(rows, IsOk());
  const Row& r = (*rows)[0];
  for (auto column : {"deep", "big", "huge"}) {
    auto v = r.opt_json(column);
    ASSERT_FALSE(v) << column;
    EXPECT_THAT(v, HasError(StartsWith("error occurred while decoding column \"" + std::string(column) + "\": ")));
    EXPECT_THAT(v, HasError(Not(HasSubstr("json.exception"))));
    EXPECT_THAT(v, HasError(SizeIs(Lt(200u))));
  }
  EXPECT_EQ(r.json("fine").value(), json::Value::parse(R"({"k":[1,2.5,null]})"));
}

TEST_F(PoolTest, ManyThreadsShareFiveConnections) {
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 5; ++k) {
        auto r = pool_->query_one("SELECT $1::int + $2::int AS s", {i, k});
        if (r && r->i64("s") == i + k) ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 80);
  EXPECT_LE(pool_->open_connections(), 5u);
  auto sessions = pool_->query_one(
      "SELECT count(*) AS n FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
      "AND application_name <> 'halvo_test_helper'");  // the test helpers' own sessions are not the pool's
  ASSERT_THAT(sessions, IsOk());
  EXPECT_LE(sessions->i64("n").value_or(99), 4);
}

TEST_F(PoolTest, PasswordWithReservedCharactersConnectsFromParsedParts) {
  // A role whose password libpq's own URI parser could not take unencoded. (The
  // test server trusts loopback logins, so this shows the parts reach libpq;
  // the decoded password itself is checked on the options.)
  const std::string password = "p#w/?@:%ü";
  halvo::test::exec_sql(url_, "DROP ROLE IF EXISTS halvo_pool_pw_user");
  halvo::test::exec_sql(url_, "CREATE ROLE halvo_pool_pw_user LOGIN PASSWORD 'p#w/?@:%ü'");
  auto admin = connect_options_from_url(url_);
  ASSERT_THAT(admin, IsOk());
  const std::string url = "postgres://halvo_pool_pw_user:p%23w%2F%3F%40%3A%25%C3%BC@" + admin->get("host") + ":" +
                          admin->get("port") + "/" + admin->get("dbname");
  auto o = connect_options_from_url(url);
  ASSERT_THAT(o, IsOk());
  EXPECT_EQ(o->get("password"), password);
  EXPECT_EQ(o->describe().find("p#w"), std::string::npos) << "describe never shows the password";
  auto p = Pool::connect(*o);
  ASSERT_THAT(p, IsOk());
  EXPECT_EQ((*p)->query_one("SELECT current_user AS u")->text("u"), "halvo_pool_pw_user");
  p->reset();
  halvo::test::exec_sql(url_, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'halvo_pool_pw_user'");
  halvo::test::exec_sql(url_, "DROP ROLE IF EXISTS halvo_pool_pw_user");
}

TEST(PoolConnect, RefusedPortFailsWithTheClientText) {
  auto p = Pool::connect_url("postgres://u:secret-pass@127.0.0.1:1/db");
  ASSERT_FALSE(p);
  EXPECT_THAT(p, HasError(HasSubstr("Connection refused")));
  EXPECT_EQ(p.error().text().find("secret-pass"), std::string::npos);
  EXPECT_EQ(p.error().text().find('\n'), std::string::npos) << "one line";
}

TEST(ConnectOptions, BuiltFromParsedParts) {
  auto o = connect_options_from_url("postgresql://us%65r:p%40ss@[::1]:6543/my%20db?sslmode=disable&bogus=1&connect_timeout=3");
  ASSERT_THAT(o, IsOk());
  EXPECT_EQ(o->get("host"), "::1");
  EXPECT_EQ(o->get("port"), "6543");
  EXPECT_EQ(o->get("user"), "user");
  EXPECT_EQ(o->get("password"), "p@ss");
  EXPECT_EQ(o->get("dbname"), "my db");
  EXPECT_EQ(o->get("sslmode"), "disable");
  EXPECT_EQ(o->get("bogus"), "");
  EXPECT_EQ(o->get("connect_timeout"), "3");
  EXPECT_EQ(o->get("client_encoding"), "UTF8");
  EXPECT_EQ(o->get("options"), "") << "nothing a connection pooler refuses at start-up";
  EXPECT_EQ(o->describe(), "user@::1:6543/my db");
  auto own = connect_options_from_url("postgres://h/db?options=-c%20search_path%3Dx");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->get("options"), "-c search_path=x") << "the URL's own options go out as given";

  auto d = connect_options_from_url("postgres://h/db");
  ASSERT_THAT(d, IsOk());
  EXPECT_EQ(d->get("connect_timeout"), "10");
  EXPECT_EQ(d->get("port"), "5432");

  EXPECT_FALSE(connect_options_from_url("mysql://h/db"));
  EXPECT_FALSE(connect_options_from_url(""));
  EXPECT_FALSE(connect_options_from_url("postgres://u:p#w@h:5432/db"));
}

}  // namespace
}  // namespace halvo::db
