#pragma once
// PgBouncer (Debian's package, installed by scripts/install-deps) in front of
// the throwaway PostgreSQL server of testkit/pg.h, as a child process on a
// free loopback port, with trust logins and every database passed through.
//
//   TEST(Thing, ThroughAPooler) {
//     HALVO_REQUIRE_PG();
//     HALVO_REQUIRE_PGBOUNCER();
//     halvo::test::PgBouncer bouncer({.pool_mode = "transaction"});
//     const std::string url = bouncer.url_for(halvo::test::fresh_database_url());
//     ...
//   }
//
// Stopped (SIGTERM) by the destructor; should the test process die first, the
// pooler gets SIGTERM too. Construct it on the test's own thread (the signal
// follows the thread that started it).
#include <string>

#include <gtest/gtest.h>

namespace halvo::test {

struct PgBouncerOptions {
  std::string pool_mode = "transaction";  // "transaction" or "session"
  // The pooler's ignore_startup_parameters; empty: its default (none).
  std::string ignore_startup_parameters;
};

class PgBouncer {
 public:
  // The program: HALVO_PGBOUNCER, else pgbouncer in /usr/sbin or on PATH; ""
  // when there is none.
  static std::string program();

  // Starts it for the server of pg_admin_url(); throws std::runtime_error
  // (with the end of its log) when it does not come up.
  explicit PgBouncer(PgBouncerOptions options = {});
  ~PgBouncer();
  PgBouncer(const PgBouncer&) = delete;
  PgBouncer& operator=(const PgBouncer&) = delete;

  int port() const { return port_; }
  // `url`, a URL of the test server (user and database), through the pooler.
  std::string url_for(const std::string& url) const;
  // What it has logged so far.
  std::string log() const;

 private:
  void start(int port);
  void stop();

  PgBouncerOptions options_;
  std::string folder_;
  std::string upstream_host_, upstream_port_;
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace halvo::test

// Skips the current test when PgBouncer is not installed.
#define HALVO_REQUIRE_PGBOUNCER()                                                                  \
  do {                                                                                           \
    if (::halvo::test::PgBouncer::program().empty()) {                                           \
      GTEST_SKIP() << "PgBouncer is not installed (scripts/install-deps installs Debian's pgbouncer)"; \
    }                                                                                            \
  } while (0)
