// The connections the libcurl client keeps, counted at a loopback server:
// requests in a row and the parallel requests of later calls reuse them, and
// a server that closes them loses or repeats no request.
#include "platform/http/curl_connections.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "platform/env/env.h"
#include "platform/http/http.h"
#include "support/time/clock.h"
#include "testkit/http_server.h"
#include "testkit/tcp_relay.h"

namespace halvo::http {
namespace {

using test::HttpServer;
using test::RecordedRequest;
using test::Reply;

Request request(const std::string& method, const std::string& url) {
  Request r;
  r.method = method;
  r.url = url;
  if (method != "GET" && method != "DELETE") r.json_body(R"({"n":1})");
  return r;
}

void answer_ok(HttpServer& server) {
  for (const char* m : {"GET", "POST", "PATCH", "PUT", "DELETE"}) server.on(m, "/*", 200, R"({"ok":true})");
}

// Ages the client's kept connections by a test clock for its scope.
class ConnectionClock {
 public:
  explicit ConnectionClock(const time::Clock* clock) { curl::use_clock(clock); }
  ~ConnectionClock() { curl::use_clock(nullptr); }
};

// The inodes of this process's sockets.
std::set<std::string> own_socket_inodes() {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.starts_with("socket:[")) out.insert(target.substr(8, target.size() - 9));
  }
  return out;
}

// This process's TCP sockets connected to `port` on loopback (in any state).
int own_connections_to(int port) {
  const auto mine = own_socket_inodes();
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the heading
  char remote_port[8];
  std::snprintf(remote_port, sizeof remote_port, ":%04X", port);
  int n = 0;
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (remote.ends_with(remote_port) && mine.count(inode)) ++n;
  }
  return n;
}

// This process's Unix-domain sockets (libcurl's wake-up pairs among them).
int own_unix_sockets() {
  const auto mine = own_socket_inodes();
  std::ifstream unix_sockets("/proc/net/unix");
  std::string line;
  std::getline(unix_sockets, line);
  int n = 0;
  while (std::getline(unix_sockets, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, st, inode;
    fields >> num >> refs >> protocol >> flags >> type >> st >> inode;
    if (mine.count(inode)) ++n;
  }
  return n;
}

TEST(KeptConnections, RequestsInARowAndLaterCallsReuseOneConnection) {
  HttpServer server;
  answer_ok(server);
  auto client = curl_client();
  for (const char* m : {"GET", "POST", "GET", "PATCH", "DELETE", "PUT"}) {
    auto r = client->send(request(m, server.base_url() + "/x"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 200);
  }
  EXPECT_EQ(server.request_count(), 6u);
  EXPECT_EQ(server.connections_accepted(), 1u);
}

TEST(KeptConnections, ParallelRequestsOpenAsManyAsRunAtOnceAndLaterOnesReuseThem) {
  constexpr int kAtOnce = 4;
  HttpServer server;
  answer_ok(server);
  std::vector<Request> requests;
  for (int i = 0; i < kAtOnce; ++i) requests.push_back(Request::get(server.base_url() + "/p/" + std::to_string(i)));
  for (int round = 0; round < 3; ++round) {
    server.hold_until(kAtOnce);
    auto results = curl_client()->send_all(requests);
    ASSERT_TRUE(server.hold_reached()) << "round " << round;
    for (auto& r : results) ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(server.connections_accepted(), static_cast<std::size_t>(kAtOnce)) << "round " << round;
  }
  // Single requests afterwards take one of them.
  ASSERT_TRUE(curl_client()->send(Request::get(server.base_url() + "/one")));
  EXPECT_EQ(server.connections_accepted(), static_cast<std::size_t>(kAtOnce));
  EXPECT_EQ(server.request_count(), static_cast<std::size_t>(3 * kAtOnce + 1));
}

// Concurrent callers each get connections of their own, and keep them.
TEST(KeptConnections, ConcurrentCallersEachKeepTheirs) {
  constexpr int kCallers = 3;
  HttpServer server;
  answer_ok(server);
  for (int round = 0; round < 2; ++round) {
    server.hold_until(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
      callers.emplace_back([&] { EXPECT_TRUE(curl_client()->send(Request::get(server.base_url() + "/c"))); });
    for (auto& t : callers) t.join();
    ASSERT_TRUE(server.hold_reached());
  }
  EXPECT_EQ(server.connections_accepted(), static_cast<std::size_t>(kCallers));
}

// A server that ends a kept connection, by saying so, by going away between
// two requests, or by handling a request and closing without an answer.
TEST(KeptConnections, AConnectionTheServerClosedLosesOrRepeatsNoRequest) {
  struct Case {
    std::string method;
    std::size_t dropped_arrivals;  // requests the server sees when it drops the first one's answer
    bool dropped_answered;         // whether the client still gets an answer then
  } cases[] = {
      // An idempotent request is sent again on a new connection, as libcurl does.
      {"GET", 2, true},
      {"PUT", 2, true},
      {"DELETE", 2, true},
      // One that is not goes out once and fails as on a connection of its own.
      {"POST", 1, false},
      {"PATCH", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto client = curl_client();

    // "Connection: close": the next request opens a new connection.
    {
      HttpServer server;
      server.on(c.method, "/*", [](const RecordedRequest&, Reply& reply) {
        reply.headers.emplace_back("Connection", "close");
      });
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(client->send(request(c.method, server.base_url() + "/x")));
      EXPECT_EQ(server.request_count(), 3u);
      EXPECT_EQ(server.connections_accepted(), 3u);
    }

    // The service restarts between two requests: its kept connections are closed.
    {
      auto first = std::make_unique<HttpServer>();
      answer_ok(*first);
      const int port = first->port();
      ASSERT_TRUE(client->send(request(c.method, first->base_url() + "/x")));
      first.reset();
      HttpServer again(port);
      answer_ok(again);
      auto r = client->send(request(c.method, again.base_url() + "/x"));
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->status, 200);
      EXPECT_EQ(again.request_count(), 1u);
      EXPECT_EQ(again.connections_accepted(), 1u);
    }

    // The server handles the request on a kept connection and closes it unanswered.
    {
      HttpServer server;
      answer_ok(server);
      ASSERT_TRUE(client->send(request(c.method, server.base_url() + "/warm")));
      auto dropped = std::make_shared<std::atomic<bool>>(false);
      server.on(c.method, "/x", [dropped](const RecordedRequest&, Reply& reply) {
        if (!dropped->exchange(true)) reply.drop_connection = true;
      });
      auto r = client->send(request(c.method, server.base_url() + "/x"));
      EXPECT_EQ(server.requests_to("/x").size(), c.dropped_arrivals);
      EXPECT_EQ(r.has_value(), c.dropped_answered);
      if (!r) {
        EXPECT_EQ(r.error().text(), "error sending request for url (" + server.base_url() + "/x): Empty reply from server");
      }
    }
  }
}

// The peer of a kept connection may forget it without a word (a router's
// table after a minute, anything after a laptop's sleep); the client sees no
// end of file and would write into it, and a write that is not sent again
// would be lost. A connection idle past its bound, or kept across a suspend
// (which libcurl's own clock does not see), is never used again: the write
// goes out once, on a new connection.
TEST(KeptConnections, AWriteNeverGoesOutOnAConnectionKeptAcrossASuspendOrPastItsBound) {
  using namespace std::chrono_literals;
  struct Case {
    std::string what;
    void (*step)(time::TestClock&);
    bool kept;  // the connection is still used afterwards
  } cases[] = {
      {"idle within its bound", [](time::TestClock& c) { c.advance(30s); }, true},
      {"idle past its bound", [](time::TestClock& c) { c.advance(61s); }, false},
      {"suspended for 8 h", [](time::TestClock& c) { c.suspend(8h); }, false},
      {"suspended for 10 s, within the bound", [](time::TestClock& c) { c.suspend(10s); }, false},
  };
  for (const char* method : {"POST", "PATCH"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(method) + ", " + c.what);
      time::TestClock clock;
      ConnectionClock aging(&clock);
      HttpServer server;
      answer_ok(server);
      test::TcpRelay relay("127.0.0.1", server.port());
      const std::string url = "http://127.0.0.1:" + std::to_string(relay.port()) + "/x";
      ASSERT_TRUE(curl_client()->send(request(method, url)));
      c.step(clock);
      // Where the client must not use the connection, its peer has dropped it.
      if (!c.kept) relay.forget_connections();
      auto r = curl_client()->send(request(method, url));
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->status, 200);
      EXPECT_EQ(server.requests_to("/x").size(), 2u);
      EXPECT_EQ(relay.counts().connections, c.kept ? 1u : 2u);
    }
  }

  // A connection in use now and then ages from its last use, not from its start.
  time::TestClock clock;
  ConnectionClock aging(&clock);
  HttpServer server;
  answer_ok(server);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(curl_client()->send(request("POST", server.base_url() + "/x")));
    clock.advance(40s);
  }
  EXPECT_EQ(server.connections_accepted(), 1u);
}

// Kept connections are closed once idle for their bound, whether or not a
// request comes, with the lanes that held them; none is left half closed.
TEST(KeptConnections, IdleConnectionsAreClosedWithinTheirBound) {
  constexpr int kAtOnce = 4;
  env::ScopedOverride bound(std::string(curl::kIdleBoundSetting), "0.3");
  curl::use_clock(nullptr);  // closes what earlier tests left
  HttpServer server;
  answer_ok(server);
  const int unix_before = own_unix_sockets();
  std::vector<Request> burst;
  for (int i = 0; i < kAtOnce; ++i) burst.push_back(Request::get(server.base_url() + "/b/" + std::to_string(i)));
  server.hold_until(kAtOnce);
  for (auto& r : curl_client()->send_all(burst)) ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(server.hold_reached());
  // Two callers at once: two lanes.
  server.hold_until(2);
  std::thread other([&] { EXPECT_TRUE(curl_client()->send(request("POST", server.base_url() + "/p"))); });
  EXPECT_TRUE(curl_client()->send(request("GET", server.base_url() + "/g")));
  other.join();
  ASSERT_TRUE(server.hold_reached());

  // The bound is a third of a second; the wait only bounds a hang.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((own_connections_to(server.port()) > 0 || own_unix_sockets() > unix_before) &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(own_connections_to(server.port()), 0);
  EXPECT_LE(own_unix_sockets(), unix_before);
}

TEST(KeptConnections, OriginsAreSchemeHostAndPort) {
  struct Case {
    std::string url, origin;
  } cases[] = {
      {"http://127.0.0.1:8080/a/b?c=d", "http://127.0.0.1:8080"},
      {"https://user:secret@example.org/x", "https://example.org"},
      {"https://example.org", "https://example.org"},
      {"https://example.org?q", "https://example.org"},
  };
  for (const auto& c : cases) EXPECT_EQ(curl::origin_of(c.url), c.origin) << c.url;
}

}  // namespace
}  // namespace halvo::http
