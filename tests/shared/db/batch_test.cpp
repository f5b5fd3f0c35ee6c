// Batches on the pool: the statements go out together (one round trip at a
// relay) and answer as they answer sent one after another: the same rows,
// counts and error texts, a failing statement failing alone outside a
// transaction, and inside one the rest not run and all of it rolled back.
// Directly and through PgBouncer in transaction and session mode, on a
// database with the defaults and on one whose owner set other settings.
#include "shared/db/batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/db/pool.h"
#include "testkit/pg.h"
#include "testkit/pgbouncer.h"
#include "testkit/pooler_routes.h"
#include "testkit/relayed_pg.h"
#include "testkit/result_matchers.h"

namespace halvo::db::batch_cases {
namespace {

std::string answer(const Result<Rows>& rows) {
  if (!rows) return "error: " + rows.error().text();
  std::string out = "affected " + std::to_string(rows->affected) + ":";
  for (const auto& row : *rows) {
    for (std::size_t c = 0; c < row.size(); ++c) out += std::string(c ? "|" : " ") + std::string(row.raw(c).value_or("NULL"));
    out += ";";
  }
  return out;
}

std::string answers(const BatchResults& results) {
  std::string out;
  for (const auto& r : results) out += answer(r) + "\n";
  return out;
}

// What the probe table holds, read directly.
std::string table_of(const std::string& direct_url) {
  std::string out;
  for (const auto& row : halvo::test::query(direct_url, "SELECT k, v FROM batch_probe ORDER BY k").rows)
    out += row[0].value_or("NULL") + "=" + row[1].value_or("NULL") + ";";
  return out;
}

// Statements in an order where later ones see what earlier ones wrote, with
// failures between them, and the session settings read in each.
Batch probe_batch() {
  Batch b;
  b.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"a", 1});
  b.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2) RETURNING k, v", {"b", 2});
  b.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"a", 3});  // a duplicate key
  b.add("UPDATE batch_probe SET v = v * 10 WHERE k = ANY($1::text[])", {"{a,b}"});
  b.add("SELECT 1 / ($1::int - 1)", {1});  // division by zero
  b.add("SELECT current_setting('TimeZone'), current_setting('DateStyle'), '2024-03-01 08:15:00.25+02'::timestamptz::text");
  b.add("SELECT k, v FROM batch_probe ORDER BY k");
  b.add("DELETE FROM batch_probe WHERE k = $1", {"b"});
  b.add("SELECT * FROM no_such_table");
  b.add("SELECT count(*) FROM batch_probe");
  return b;
}

class BatchRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    HALVO_REQUIRE_PGBOUNCER();
    routes_ = std::make_unique<halvo::test::PoolerRoutes>();
    for (const auto* db : {&routes_->defaults(), &routes_->shifted()})
      halvo::test::exec_sql(db->url(), "CREATE TABLE batch_probe (k text PRIMARY KEY, v int NOT NULL)");
  }
  std::unique_ptr<halvo::test::PoolerRoutes> routes_;
};

TEST_F(BatchRoutes, StatementsOutsideATransactionAnswerAsSentOneByOneInOneRoundTrip) {
  const Batch batch = probe_batch();
  halvo::test::SameAnswers expected;
  for (const auto& target : routes_->targets()) {
    SCOPED_TRACE(target.name);
    halvo::test::RelayedPg relayed(target.url);
    auto pool = Pool::connect_url(relayed.url());
    ASSERT_THAT(pool, IsOk());

    relayed.relay().reset_counts();
    std::string one_by_one;
    for (const auto& s : batch.statements()) one_by_one += answer((*pool)->query(s.sql, s.params)) + "\n";
    EXPECT_EQ(relayed.relay().counts().round_trips, batch.size());
    const std::string rows_one_by_one = table_of(target.direct_url);
    halvo::test::exec_sql(target.direct_url, "TRUNCATE batch_probe");

    relayed.relay().reset_counts();
    auto together = (*pool)->run(batch);
    ASSERT_THAT(together, IsOk());
    EXPECT_EQ(relayed.relay().counts().round_trips, 1u);
    EXPECT_EQ(relayed.relay().counts().connections, 0u);
    EXPECT_EQ(answers(*together), one_by_one);
    EXPECT_EQ(table_of(target.direct_url), rows_one_by_one);
    expected.check("answers", one_by_one);
    halvo::test::exec_sql(target.direct_url, "TRUNCATE batch_probe");
    // The connection is fit for the next statement.
    EXPECT_EQ(answer((*pool)->query("SELECT 7")), "affected 1: 7;");
  }
  EXPECT_EQ(expected["answers"],
            "affected 1:\n"
            "affected 1: b|2;\n"
            "error: error returned from database: duplicate key value violates unique constraint \"batch_probe_pkey\"\n"
            "affected 2:\n"
            "error: error returned from database: division by zero\n"
            "affected 1: UTC|ISO, MDY|2024-03-01 06:15:00.25+00;\n"
            "affected 2: a|10; b|20;\n"
            "affected 1:\n"
            "error: error returned from database: relation \"no_such_table\" does not exist\n"
            "affected 1: 1;\n");
}

TEST_F(BatchRoutes, ATransactionBegunAndCommittedWithItsStatementsTakesTwoRoundTrips) {
  halvo::test::SameAnswers expected;
  for (const auto& target : routes_->targets()) {
    SCOPED_TRACE(target.name);
    halvo::test::RelayedPg relayed(target.url);
    auto pool = Pool::connect_url(relayed.url());
    ASSERT_THAT(pool, IsOk());
    Batch first, second;
    first.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"a", 1});
    first.add("SELECT current_setting('TimeZone'), '2024-01-15 14:00:00'::timestamp::timestamptz::text");
    second.add("UPDATE batch_probe SET v = v + 1 WHERE k = $1 RETURNING v", {"a"});
    second.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"b", 2});

    relayed.relay().reset_counts();
    std::string out;
    {
      auto begun = (*pool)->begin_with(first);
      ASSERT_THAT(begun, IsOk());
      out += answers(begun->results);
      out += answers(begun->tx.commit_after(second));
    }
    EXPECT_EQ(relayed.relay().counts().round_trips, 2u) << "the committed transaction sends no ROLLBACK";
    out += table_of(target.direct_url);
    expected.check("committed", out);
    halvo::test::exec_sql(target.direct_url, "TRUNCATE batch_probe");
  }
  EXPECT_EQ(expected["committed"],
            "affected 1:\naffected 1: UTC|2024-01-15 14:00:00+00;\n"
            "affected 1: 2;\naffected 1:\naffected 0:\n"
            "a=2;b=2;");
}

TEST_F(BatchRoutes, InATransactionAFailedStatementStopsTheRestAndAllOfItRollsBack) {
  const std::string not_run = std::string("error: ") + kNotRunText + "\n";
  const std::string duplicate =
      "error: error returned from database: duplicate key value violates unique constraint \"batch_probe_pkey\"\n";
  for (const auto& target : routes_->targets()) {
    SCOPED_TRACE(target.name);
    auto pool = Pool::connect_url(target.url);
    ASSERT_THAT(pool, IsOk());
    Batch failing;
    failing.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"a", 1});
    failing.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"a", 2});
    failing.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"b", 3});
    {
      auto begun = (*pool)->begin_with(failing);
      ASSERT_THAT(begun, IsOk());
      EXPECT_EQ(answers(begun->results), "affected 1:\n" + duplicate + not_run);
    }
    EXPECT_EQ(table_of(target.direct_url), "");
    {
      auto tx = (*pool)->begin();
      ASSERT_THAT(tx, IsOk());
      EXPECT_EQ(answers(tx->run(failing)), "affected 1:\n" + duplicate + not_run);
    }
    EXPECT_EQ(table_of(target.direct_url), "");
    {
      auto tx = (*pool)->begin();
      ASSERT_THAT(tx, IsOk());
      const auto results = tx->commit_after(failing);
      EXPECT_EQ(answers(results), "affected 1:\n" + duplicate + not_run + not_run) << "nor is the COMMIT run";
      // What the server skipped says so by its kind, the COMMIT included.
      ASSERT_EQ(results.size(), 4u);
      EXPECT_THAT(results[1], ::testing::Not(HasErrorKind(ErrorKind::Cancelled)));
      EXPECT_THAT(results[2], HasErrorKind(ErrorKind::Cancelled));
      EXPECT_THAT(results[3], HasErrorKind(ErrorKind::Cancelled));
    }
    EXPECT_EQ(table_of(target.direct_url), "");
    // The connections came back fit: a statement after them answers.
    EXPECT_EQ(answer((*pool)->query("SELECT count(*) FROM batch_probe")), "affected 1: 0;");
  }
}

// Committed in turn: the statements answer as sent one by one, each waited
// for, up to the first that fails; the rest are not run, and what came before
// it stays stored. One round trip (and a ROLLBACK after a failure), and the
// connection is fit afterwards.
TEST_F(BatchRoutes, StatementsCommittedInTurnStopAtTheFirstFailureAndKeepWhatCameBefore) {
  const Batch batch = probe_batch();
  const std::string not_run = std::string("error: ") + kNotRunText + "\n";
  halvo::test::SameAnswers expected;
  for (const auto& target : routes_->targets()) {
    SCOPED_TRACE(target.name);
    halvo::test::RelayedPg relayed(target.url);
    auto pool = Pool::connect_url(relayed.url());
    ASSERT_THAT(pool, IsOk());
    relayed.relay().reset_counts();
    auto done = (*pool)->run_in_turn(batch);
    ASSERT_THAT(done, IsOk());
    EXPECT_EQ(relayed.relay().counts().round_trips, 2u) << "the statements, and the failed one's ROLLBACK";
    ASSERT_EQ(done->size(), batch.size());
    for (std::size_t i = 3; i < done->size(); ++i) EXPECT_THAT((*done)[i], HasErrorKind(ErrorKind::Cancelled)) << i;
    std::string out = answers(*done) + table_of(target.direct_url);
    expected.check("in turn", out);
    halvo::test::exec_sql(target.direct_url, "TRUNCATE batch_probe");
    // Each statement has the session settings; without a failure all of them run and stay.
    Batch fine;
    fine.add("INSERT INTO batch_probe (k, v) VALUES ($1, $2)", {"c", 1});
    fine.add("SELECT current_setting('TimeZone'), current_setting('DateStyle')");
    fine.add("UPDATE batch_probe SET v = v + 1 WHERE k = $1 RETURNING v", {"c"});
    relayed.relay().reset_counts();
    auto all = (*pool)->run_in_turn(fine);
    ASSERT_THAT(all, IsOk());
    EXPECT_EQ(relayed.relay().counts().round_trips, 1u) << "no ROLLBACK after a batch that did not fail";
    expected.check("all of it", answers(*all) + table_of(target.direct_url));
    halvo::test::exec_sql(target.direct_url, "TRUNCATE batch_probe");
    EXPECT_EQ(answer((*pool)->query("SELECT current_setting('TimeZone')")), "affected 1: UTC;");
  }
  EXPECT_EQ(expected["in turn"],
            "affected 1:\n"
            "affected 1: b|2;\n"
            "error: error returned from database: duplicate key value violates unique constraint \"batch_probe_pkey\"\n" +
                not_run + not_run + not_run + not_run + not_run + not_run + not_run + "a=1;b=2;");
  EXPECT_EQ(expected["all of it"], "affected 1:\naffected 1: UTC|ISO, MDY;\naffected 1: 2;\nc=2;");
}

// The server ends the session while it runs the fourth of six statements (a
// trigger terminates its own server process): the fourth fails with the
// server's text, as it would have sent alone. A repeatable batch sends the
// two after it once more on a fresh connection, as one by one would have;
// any other batch leaves them failed, since the server might have run them.
TEST(Batch, WhereTheConnectionBreaksARepeatableBatchSendsTheRestAgain) {
  HALVO_REQUIRE_PG();
  halvo::test::ScratchDatabase db;
  halvo::test::exec_sql(db.url(), R"(
    CREATE TABLE batch_probe (k text PRIMARY KEY, v int NOT NULL);
    CREATE FUNCTION batch_probe_end_session() RETURNS trigger AS $$
    BEGIN
      IF NEW.k = 'd' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;
      RETURN NEW;
    END $$ LANGUAGE plpgsql;
    CREATE TRIGGER batch_probe_end_session BEFORE INSERT ON batch_probe
      FOR EACH ROW EXECUTE FUNCTION batch_probe_end_session();
  )");
  Batch upserts;
  for (const char* k : {"a", "b", "c", "d", "e", "f"})
    upserts.add("INSERT INTO batch_probe (k, v) VALUES ($1, 1) ON CONFLICT (k) DO UPDATE SET v = 1", {k});
  const std::string ended = "error: error returned from database: terminating connection due to administrator command\n";
  struct Case {
    std::string name;
    bool repeatable;
    std::string answers;
    std::string rows;
  };
  const std::vector<Case> cases{
      {"repeatable", true, "affected 1:\naffected 1:\naffected 1:\n" + ended + "affected 1:\naffected 1:\n",
       "a=1;b=1;c=1;e=1;f=1;"},
      {"not repeatable", false, "affected 1:\naffected 1:\naffected 1:\n" + ended + ended + ended, "a=1;b=1;c=1;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvo::test::exec_sql(db.url(), "TRUNCATE batch_probe");
    auto pool = Pool::connect_url(db.url());
    ASSERT_THAT(pool, IsOk());
    Batch batch = upserts;
    if (c.repeatable) batch.repeatable();
    auto results = (*pool)->run(batch);
    ASSERT_THAT(results, IsOk());
    EXPECT_EQ(answers(*results), c.answers);
    EXPECT_EQ(table_of(db.url()), c.rows);
    EXPECT_EQ(answer((*pool)->query("SELECT 7")), "affected 1: 7;") << "the broken connection is replaced";
  }
}

TEST(Batch, AnEmptyBatchSendsNothingAndAMissingAnswerFailsTheRest) {
  HALVO_REQUIRE_PG();
  // A database of its own: the given-up session sleeps on for a while.
  halvo::test::ScratchDatabase db;
  halvo::test::RelayedPg relayed(db.url());
  PoolOptions options;
  options.statement_timeout = std::chrono::seconds(60);
  options.response_timeout = std::chrono::milliseconds(300);
  auto pool = Pool::connect_url(relayed.url(), options);
  ASSERT_THAT(pool, IsOk());
  relayed.relay().reset_counts();
  auto none = (*pool)->run(Batch{});
  ASSERT_THAT(none, IsOk());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(relayed.relay().counts().round_trips, 0u);

  // The second statement's answer does not come within the limit: it and
  // the third fail with the pool's text, the first keeps its answer.
  Batch slow;
  slow.add("SELECT 1");
  slow.add("SELECT pg_sleep(5)");
  slow.add("SELECT 3");
  auto results = (*pool)->run(slow);
  ASSERT_THAT(results, IsOk());
  EXPECT_EQ(answers(*results),
            "affected 1: 1;\nerror: database did not answer within 0.3 s\nerror: database did not answer within 0.3 s\n");
  EXPECT_EQ(answer((*pool)->query("SELECT 2")), "affected 1: 2;") << "the given-up connection is replaced";
}

}  // namespace
}  // namespace halvo::db::batch_cases

namespace halvo::db::batch_cases {
namespace {

// A batch whose answers are far more than the sockets between client and
// server hold while the client is still sending: libpq takes in what the
// server answers while it waits to write, so neither side waits on the other.
TEST(Batch, AnswersLargerThanTheSocketsHoldDoNotStopTheSending) {
  HALVO_REQUIRE_PG();
  halvo::test::RelayedPg relayed(halvo::test::fresh_database_url());
  auto pool = Pool::connect_url(relayed.url());
  ASSERT_THAT(pool, IsOk());
  Batch big;
  const std::string filler(4000, 'x');
  for (int i = 0; i < 4000; ++i) big.add("SELECT $1::text || $2::text", {std::to_string(i), filler});
  auto results = (*pool)->run(big);
  ASSERT_THAT(results, IsOk());
  ASSERT_EQ(results->size(), 4000u);
  for (int i : {0, 1999, 3999}) {
    ASSERT_TRUE((*results)[i]) << (*results)[i].error();
    EXPECT_EQ(answer((*results)[i]), "affected 1: " + std::to_string(i) + filler + ";");
  }
  EXPECT_GT(relayed.relay().counts().bytes_down, 16u * 1000 * 1000);
}

}  // namespace
}  // namespace halvo::db::batch_cases
