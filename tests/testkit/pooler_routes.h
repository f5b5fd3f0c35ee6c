#pragma once
// The ways the tests reach a database: directly, and through PgBouncer
// (testkit/pgbouncer.h) in transaction mode, in session mode, and in
// transaction mode with the startup parameter "options" dropped (as poolers
// that ignore it do); to a scratch database with the server's defaults and
// to one whose owner set the time zone Pacific/Kiritimati and the date style
// "German, DMY" (ALTER DATABASE ... SET), settings a pooler may drop.
//
//   HALVO_REQUIRE_PG();
//   HALVO_REQUIRE_PGBOUNCER();
//   halvo::test::PoolerRoutes routes;
//   halvo::test::SameAnswers answers;
//   for (const auto& t : routes.targets()) {
//     SCOPED_TRACE(t.name);
//     ... connect to t.url ...
//     answers.check("status", ...);  // the first target's answer, or equal to it
//   }
//   EXPECT_EQ(answers["status"], "...");
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testkit/pg.h"
#include "testkit/pgbouncer.h"

namespace halvo::test {

class PoolerRoutes {
 public:
  // Makes both databases and starts the poolers; throws std::runtime_error.
  PoolerRoutes();
  ~PoolerRoutes();
  PoolerRoutes(const PoolerRoutes&) = delete;
  PoolerRoutes& operator=(const PoolerRoutes&) = delete;

  struct Target {
    std::string name;        // route and database, for the messages
    std::string url;         // what the code under test connects to
    std::string direct_url;  // the same database directly, for the test's own statements
  };
  // Every route to `db`, the direct one first.
  std::vector<Target> to(const ScratchDatabase& db) const;
  // Every route to both databases: the direct route to the one with the
  // defaults first.
  std::vector<Target> targets() const;

  const ScratchDatabase& defaults() const { return *defaults_; }
  const ScratchDatabase& shifted() const { return *shifted_; }

 private:
  std::unique_ptr<ScratchDatabase> defaults_, shifted_;
  std::vector<std::pair<std::string, std::unique_ptr<PgBouncer>>> routes_;  // null: directly
};

// Answers that must be the same on every target: the first target's are the
// expected ones.
class SameAnswers {
 public:
  // Keeps the first answer under `name`; a later one must equal it (else a
  // test failure naming it).
  void check(const std::string& name, const std::string& answer);
  // The expected answer under `name` ("" when none came).
  std::string operator[](const std::string& name) const;

 private:
  std::map<std::string, std::string> expected_;
};

}  // namespace halvo::test
