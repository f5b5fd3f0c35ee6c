// The connections the libcurl client keeps, counted at a loopback server:
// requests in a row and the parallel requests of later calls reuse them, and
// a server that closes them loses or repeats no request.
#include "platform/http/curl_connections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/http/http.h"
#include "testkit/http_server.h"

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
        EXPECT_EQ(r.error(), "error sending request for url (" + server.base_url() + "/x): Empty reply from server");
      }
    }
  }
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
