#pragma once
// A TcpRelay (testkit/tcp_relay.h) in front of the throwaway PostgreSQL server
// or a PgBouncer, and a URL of a database through it, so a test counts the
// round trips and connections of the pool's statements.
//
//   halvo::test::RelayedPg db(halvo::test::fresh_database_url());
//   auto pool = db::Pool::connect_url(db.url());
//   db.relay().reset_counts();
//   ... one command ...
//   EXPECT_EQ(db.relay().counts().round_trips, 1u);
#include <chrono>
#include <memory>
#include <string>

#include "testkit/tcp_relay.h"

namespace halvo::test {

class RelayedPg {
 public:
  // `url`: a URL of the test server or a pooler on loopback
  // ("postgres://user@host:port/dbname").
  explicit RelayedPg(const std::string& url, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  const std::string& url() const { return url_; }
  TcpRelay& relay() { return *relay_; }

 private:
  std::unique_ptr<TcpRelay> relay_;
  std::string url_;
};

}  // namespace halvo::test
