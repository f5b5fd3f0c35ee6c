#pragma once
// The throwaway PostgreSQL server of the tests.
//
// scripts/test starts a server and exports HALVO_TEST_PG_ADMIN_URL (a URL of the
// server's maintenance database) and HALVO_TEST_PG_TEMPLATE (a database with
// db/schema.sql loaded). Each test process gets one database of its own cloned
// from the template; it is dropped when the process exits.
//
//   TEST(Thing, Works) {
//     HALVO_REQUIRE_PG();
//     const std::string url = halvo::test::fresh_database_url();
//     halvo::test::exec_sql(url, "TRUNCATE my_table");
//     ...
//   }
//
// Without the variables the test is skipped, except under CI (CI=true), where a
// missing server is a failure.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvo::test {

struct PgStatus {
  bool available = false;  // both variables are set
  bool required = false;   // running under CI: a missing server fails the test
  std::string reason;      // why it is not available
};

PgStatus pg_status();

// URL of this process's own database (created on first call, cloned from the
// template, dropped at process exit). Throws std::runtime_error when the server
// is configured but the database cannot be made.
std::string fresh_database_url();

// A database of its own cloned from the template, for a test that changes
// the database's own settings (ALTER DATABASE ... SET); dropped, with any
// sessions still on it, by the destructor. Throws std::runtime_error when it
// cannot be made.
//
//   halvo::test::ScratchDatabase db;
//   db.set("timezone", "Pacific/Kiritimati");  // for the sessions opened from here on
//   exec_sql(db.url(), "...");
class ScratchDatabase {
 public:
  ScratchDatabase();
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const std::string& url() const { return url_; }
  const std::string& name() const { return name_; }
  // ALTER DATABASE <name> SET <setting> = '<value>': the default of later sessions.
  void set(const std::string& setting, const std::string& value);

 private:
  std::string admin_, name_, url_;
};

// Admin URL and template name as configured (empty when not set).
std::string pg_admin_url();
std::string pg_template_name();

// `url` with its database name replaced by `dbname`.
std::string with_database(const std::string& url, const std::string& dbname);

using SqlValue = std::optional<std::string>;  // nullopt is SQL NULL
using SqlRow = std::vector<SqlValue>;

struct SqlResult {
  std::vector<std::string> columns;
  std::vector<SqlRow> rows;
  long affected = 0;  // rows touched by INSERT/UPDATE/DELETE

  // Index of a column by name; throws when absent.
  std::size_t column(const std::string& name) const;
  // The value at row `r`, column `name`.
  const SqlValue& at(std::size_t r, const std::string& name) const;
};

// Runs SQL (one or more statements without parameters) on a session of its own
// for the call; throws std::runtime_error with the server's message on failure.
// The helpers' sessions stay open when idle and are reused by later calls (so
// a database they have used keeps sessions until the process ends); they carry
// the application_name "halvo_test_helper".
void exec_sql(const std::string& url, const std::string& sql);

// Runs one statement with bound text parameters ($1, $2, ...) and gives every row
// in text form; throws std::runtime_error on failure.
SqlResult query(const std::string& url, const std::string& sql, const std::vector<SqlValue>& params = {});

// The first column of the first row (nullopt for NULL or no row).
SqlValue query_value(const std::string& url, const std::string& sql, const std::vector<SqlValue>& params = {});

// Row count of a table or a WHERE clause: count_rows(url, "tasks", "done = $1", {"true"}).
long count_rows(const std::string& url, const std::string& table, const std::string& where = "",
                const std::vector<SqlValue>& params = {});

// TRUNCATE ... RESTART IDENTITY CASCADE of the given tables.
void truncate_tables(const std::string& url, const std::vector<std::string>& tables);

}  // namespace halvo::test

// Skips the current test (or fails it under CI) when no test server is configured.
// Usable in a TEST body and in a fixture's SetUp().
#define HALVO_REQUIRE_PG()                                                              \
  do {                                                                                  \
    const ::halvo::test::PgStatus halvo_pg_status_ = ::halvo::test::pg_status();        \
    if (!halvo_pg_status_.available) {                                                  \
      if (halvo_pg_status_.required) {                                                  \
        GTEST_FAIL() << "PostgreSQL test server required under CI: " << halvo_pg_status_.reason; \
      } else {                                                                          \
        GTEST_SKIP() << "no PostgreSQL test server: " << halvo_pg_status_.reason;       \
      }                                                                                 \
    }                                                                                   \
  } while (0)
