/*
 * Checks the PostgreSQL helpers against a running server: the database made for this process,
 * statements with and without parameters, error texts and the rewriting of connection URLs. Tests
 * that need the server begin with HALVO_REQUIRE_PG() and then share one database, so each drops
 * its own table before and after use. The URL test works on text alone and needs no server.
 */
#include "testkit/pg.h"

#include <gtest/gtest.h>

namespace halvo::test {
namespace {

TEST(TestPg, ServerAnswersInOwnDatabase) {
  HALVO_REQUIRE_PG();
  const std::string url = fresh_database_url();
  EXPECT_EQ(url, fresh_database_url()) << "one database per process";
  EXPECT_EQ(query_value(url, "SELECT 1 + 1"), "2");
  const auto name = query_value(url, "SELECT current_database()");
  ASSERT_TRUE(name);
  // The process must work in a database of its own and not in the template, where changes would
  // carry over into databases copied from it later.
  EXPECT_NE(*name, pg_template_name());
  EXPECT_EQ(name->rfind("halvo_test_", 0), 0u) << *name;
}

TEST(TestPg, QueryBindsParametersAndReportsNulls) {
  HALVO_REQUIRE_PG();
  const std::string url = fresh_database_url();
  exec_sql(url, "DROP TABLE IF EXISTS testkit_probe; CREATE TABLE testkit_probe (id serial primary key, v text)");
  // The first value holds a quote and a DROP statement. It comes back unchanged because parameters
  // travel apart from the SQL text, and std::nullopt becomes an SQL NULL.
  const auto ins = query(url, "INSERT INTO testkit_probe (v) VALUES ($1), ($2) RETURNING id, v",
                         {std::string("it's; DROP TABLE testkit_probe"), std::nullopt});
  EXPECT_EQ(ins.affected, 2);
  ASSERT_EQ(ins.rows.size(), 2u);
  EXPECT_EQ(ins.at(0, "v"), "it's; DROP TABLE testkit_probe");
  EXPECT_EQ(ins.at(1, "v"), std::nullopt);
  EXPECT_EQ(count_rows(url, "testkit_probe", "v IS NULL"), 1);
  truncate_tables(url, {"testkit_probe"});
  EXPECT_EQ(count_rows(url, "testkit_probe"), 0);
  // The two earlier rows had used up ids, so an id of 1 shows that truncate_tables() also restarts
  // the sequence.
  EXPECT_EQ(query_value(url, "INSERT INTO testkit_probe (v) VALUES ('x') RETURNING id"), "1") << "identity restarted";
  exec_sql(url, "DROP TABLE testkit_probe");
}

TEST(TestPg, ErrorsCarryTheServerMessage) {
  HALVO_REQUIRE_PG();
  const std::string url = fresh_database_url();
  try {
    exec_sql(url, "SELECT * FROM no_such_table_here");
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table_here"), std::string::npos) << e.what();
  }
}

TEST(TestPg, WithDatabaseReplacesOnlyTheName) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"postgres://postgres@127.0.0.1:5432/postgres", "postgres://postgres@127.0.0.1:5432/x"},
      {"postgres://postgres@127.0.0.1:5432", "postgres://postgres@127.0.0.1:5432/x"},
      {"postgres://u@h/postgres?sslmode=disable", "postgres://u@h/x?sslmode=disable"},
      {"postgresql://u@h?sslmode=disable", "postgresql://u@h/x?sslmode=disable"},
  };
  // The name is put before any query part, and a slash is added where the URL has no path:
  // "u@h?sslmode=disable" becomes "u@h/x?sslmode=disable".
  for (const auto& c : cases) EXPECT_EQ(with_database(c.in, "x"), c.out) << c.in;
}

}  // namespace
}  // namespace halvo::test
