/*
 * Drives the test HTTP server through real httplib clients on the loopback address and compares
 * what the client received with what the server recorded. Routes are registered first, then
 * requests are sent, then the record is read; faults and holds are laid over the routes to force
 * error statuses, delays, cut bodies and overlapping requests. The tests with several clients join
 * their threads before they read the counters, so the numbers are final by then. Each test owns
 * its server, so counts start from zero.
 */
#include "testkit/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/sync/mutex.h"

namespace halvo::test {
namespace {

// The limits of 5 seconds turn a server that does not answer into a failed request instead of a
// hang. Tests that need a longer wait raise the read limit on the client they get.
httplib::Client client_for(const HttpServer& s) {
  httplib::Client c("127.0.0.1", s.port());
  c.set_connection_timeout(5);
  c.set_read_timeout(5);
  return c;
}

TEST(TestHttpServer, HandlesAndRecordsRequests) {
  HttpServer server;
  server.on("POST", "/v1/items", [](const RecordedRequest& req, Reply& reply) {
    reply.status = 201;
    // The handler builds the reply from the recorded body, so sending [1] gives {"got":[1]} and
    // shows that the body arrived before the handler ran.
    reply.body = "{\"got\":" + req.body + "}";
    reply.headers.emplace_back("X-Reply", "yes");
  });
  // The star covers the rest of the path, slashes included: /files/a/b.txt is answered by this
  // route.
  server.on("GET", "/files/*", 200, "prefix", "text/plain");

  auto c = client_for(server);
  httplib::Headers h = {{"Authorization", "Bearer abc"}};
  // The query carries an escape, %20, to tell the two views of it apart: raw_query keeps b=x%20y
  // as sent, while param("b") gives "x y".
  auto r = c.Post("/v1/items?a=1&b=x%20y&c=eq.2", h, "[1]", "application/json");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->body, "{\"got\":[1]}");
  EXPECT_EQ(r->get_header_value("X-Reply"), "yes");

  auto g = c.Get("/files/a/b.txt");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->body, "prefix");
  // A path without a route is answered with 404 and is still recorded, which is why three requests
  // are expected below.
  auto missing = c.Get("/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/v1/items");
  EXPECT_EQ(seen[0].raw_query, "a=1&b=x%20y&c=eq.2");
  EXPECT_EQ(seen[0].param("b"), "x y");
  EXPECT_EQ(seen[0].header("authorization"), "Bearer abc") << "header names ignore case";
  EXPECT_EQ(seen[0].body, "[1]");
  // Arrival times come from the steady clock, so requests sent one after another cannot appear in
  // the wrong order.
  EXPECT_LE(seen[0].arrived_steady, seen[1].arrived_steady);
  EXPECT_EQ(seen[2].path, "/nothing");
  EXPECT_EQ(server.requests_to("/files/a/b.txt").size(), 1u);
  server.clear_requests();
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(TestHttpServer, FaultsOverrideForAGivenNumberOfRequests) {
  HttpServer server;
  server.on("GET", "/x", 200, "ok");
  // The fault is used up by two matching requests, so the three calls see 503, 503 and then the
  // route's own 200.
  server.fail({.path = "/x", .status = 503, .body = std::string("down"), .times = 2});
  auto c = client_for(server);
  for (int expected : {503, 503, 200}) {
    auto r = c.Get("/x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, expected);
  }
  // Without a path or a number of times the fault meets each GET until clear_faults() takes it
  // away.
  server.fail({.method = "GET", .status = 429});
  EXPECT_EQ(c.Get("/x")->status, 429);
  EXPECT_EQ(c.Get("/x")->status, 429);
  server.clear_faults();
  EXPECT_EQ(c.Get("/x")->status, 200);
}

TEST(TestHttpServer, DelayedAnswerTimesOutTheClient) {
  HttpServer server;
  server.on("GET", "/slow", 200, "late");
  server.fail({.path = "/slow", .delay = std::chrono::milliseconds(3000)});
  httplib::Client c("127.0.0.1", server.port());
  // The two arguments are seconds and microseconds: 0 s and 200,000 µs make 200 ms, well short of
  // the delay of 3000 ms.
  c.set_read_timeout(0, 200 * 1000);
  auto r = c.Get("/slow");
  EXPECT_FALSE(r);
  // Stopping wakes the stalled handler: the destructor does not wait out the delay.
}

TEST(TestHttpServer, TruncatedBodyIsAnErrorForTheClient) {
  HttpServer server;
  server.on("GET", "/broken", [](const RecordedRequest&, Reply& reply) {
    reply.body = std::string(1000, 'a');
    reply.truncate_body = true;
  });
  auto c = client_for(server);
  auto r = c.Get("/broken");
  // Either outcome is accepted, no result at all or a body shorter than the 1000 bytes promised;
  // what must not happen is a full body.
  EXPECT_TRUE(!r || r->body.size() < 1000);
}

TEST(TestHttpServer, ClosedPortAndStoppedServerRefuse) {
  httplib::Client c("127.0.0.1", HttpServer::closed_port());
  c.set_connection_timeout(2);
  auto r = c.Get("/");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), httplib::Error::Connection);

  HttpServer server;
  server.on("GET", "/", 200, "up");
  auto ok = client_for(server).Get("/");
  ASSERT_TRUE(ok);
  // The client made after the stop still asks for server.port(), so the port number has to remain
  // readable on a stopped server.
  server.stop();
  auto c2 = client_for(server);
  auto after = c2.Get("/");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), httplib::Error::Connection);
  // rfind with position 0 tries the start of the text alone, which makes this a test of the
  // prefix; the port after it may vary.
  EXPECT_EQ(HttpServer::refused_base_url().rfind("http://127.0.0.1:", 0), 0u);
}

TEST(TestHttpServer, ReportsLargestNumberInFlight) {
  HttpServer server;
  constexpr int kParallel = 4;
  // Shared by the handler threads: the count is read and changed under the mutex, and each arrival
  // wakes the others to look at it again.
  struct Arrivals {
    sync::Mutex mutex;
    sync::CondVar changed;
    int count HALVO_GUARDED_BY(mutex) = 0;
  } arrived;
  // Each handler waits until all requests are inside, so they overlap for certain
  // (the bound only ends a hang: a busy machine may start the clients late).
  server.on("GET", "/wait", [&](const RecordedRequest&, Reply& reply) {
    sync::Lock lock(arrived.mutex);
    ++arrived.count;
    arrived.changed.notify_all();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The first three handlers sleep here. The fourth raises the count to 4, finds the condition
    // false and leaves at once, and its notification lets the others go.
    while (arrived.count < kParallel && arrived.changed.wait_until(lock, until) != std::cv_status::timeout) {
    }
    reply.body = "done";
  });
  std::vector<std::thread> threads;
  for (int i = 0; i < kParallel; ++i) {
    threads.emplace_back([&] { client_for(server).Get("/wait"); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(server.max_in_flight(), kParallel);
  auto c = client_for(server);
  // The reset comes after the parallel round. The next request raises the count to 5, which is
  // above kParallel, so it does not wait and a maximum of 1 is seen.
  server.reset_max_in_flight();
  c.Get("/wait");
  EXPECT_EQ(server.max_in_flight(), 1);
}

TEST(TestHttpServer, HoldsRequestsUntilTheCountIsIn) {
  HttpServer server;
  server.on("GET", "/held", 200, "done", "text/plain");
  constexpr int kHeld = 3;
  // The hold is set before the threads start, so that even the first request is kept back until
  // three have arrived.
  server.hold_until(kHeld);
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < kHeld; ++i) {
    threads.emplace_back([&] {
      auto c = client_for(server);
      // The read limit of 5 seconds from client_for is raised, since a held client may have to
      // wait for the others to be started.
      c.set_read_timeout(120);
      if (auto r = c.Get("/held"); r && r->body == "done") ++answered;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(server.hold_reached());
  EXPECT_EQ(answered, kHeld);
  EXPECT_EQ(server.max_in_flight(), kHeld);
  // Released once: a later request passes at once.
  auto later = client_for(server).Get("/held");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->body, "done");

  // A count never reached: the limit answers the held request; the stop answers another.
  server.hold_until(2, std::chrono::milliseconds(100));
  auto alone = client_for(server).Get("/held");
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->body, "done");
  EXPECT_FALSE(server.hold_reached());
  server.hold_until(2);
  std::thread waiting([&] { client_for(server).Get("/held"); });
  // Six is the sum so far: three held together, one later, one alone and this one. The stop must
  // not come before the request is inside; the loop waits up to 6000 times 10 ms, about 60 s.
  for (int i = 0; i < 6000 && server.request_count() < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.request_count(), 6u);
  const auto before_stop = std::chrono::steady_clock::now();
  server.stop();
  waiting.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before_stop, std::chrono::seconds(30));  // not the hold's 60 s
  EXPECT_FALSE(server.hold_reached());
}

}  // namespace
}  // namespace halvo::test

namespace halvo::test {
namespace {

TEST(TestHttpServer, HeadersReachTheHandlerUnchanged) {
  HttpServer server;
  server.on("GET", "/rest/v1/t", [](const RecordedRequest& req, Reply& reply) {
    reply.status = 206;
    reply.body = req.header("Range");
  });
  httplib::Client c("127.0.0.1", server.port());
  // The client's own encoding is switched off so that the query travels exactly as written, which
  // the comparison with raw_query needs.
  c.set_url_encode(false);
  auto r = c.Get("/rest/v1/t?a=b+c&d=%2B", httplib::Headers{{"Range", "0-999"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->body, "0-999");
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].raw_query, "a=b+c&d=%2B");
  // Decoding turns a plus sign into a space and %2B into a plus sign, so "b+c" reads as "b c"
  // while the raw query keeps both forms.
  EXPECT_EQ(seen[0].param("a"), "b c");
  EXPECT_EQ(seen[0].param("d"), "+");
  // The client sent no such header, so the record must not show one that was added on the server's
  // side.
  EXPECT_FALSE(seen[0].has_header("REMOTE_ADDR"));
}

}  // namespace
}  // namespace halvo::test
