/*
 * Checks the relay that stands between a client and a TCP server and can delay, count, drop or
 * forget the connections passing through it. HTTP over httplib covers delays and reconnects, a
 * plain socket shows exactly how a forgotten connection ends, and libpq shows how round trips are
 * counted. The relay is given the target's address, and the client must connect to relay.port()
 * instead of the target, or nothing is counted. Counts run on until reset_counts(), so the tests
 * either add up or reset before the part they measure.
 */
#include "testkit/tcp_relay.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "testkit/http_server.h"
#include "testkit/pg.h"

namespace halvo::test {
namespace {

using std::chrono::milliseconds;

TEST(TcpRelay, CountsConnectionsAndTurnsAndHoldsEachChunk) {
  HttpServer server;
  server.on("GET", "/ping", 200, "pong", "text/plain");
  TcpRelay relay("127.0.0.1", server.port(), milliseconds(40));

  httplib::Client client("127.0.0.1", relay.port());
  // Keep-alive lets both requests use one connection; without it the connection count below would
  // not be 1.
  client.set_keep_alive(true);
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) {
    const auto answer = client.Get("/ping");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->body, "pong");
  }
  // Each request waits for its answer: two turns, each held both ways.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(4 * 40));
  auto counts = relay.counts();
  EXPECT_EQ(counts.connections, 1u);
  EXPECT_EQ(counts.round_trips, 2u);
  EXPECT_GT(counts.bytes_up, 0u);
  EXPECT_GT(counts.bytes_down, 0u);

  // The client's open connection is cut, so the next request has to make a second one: two
  // connections and three requests in total.
  relay.drop_connections();
  const auto again = client.Get("/ping");
  ASSERT_TRUE(again) << httplib::to_string(again.error());
  EXPECT_EQ(relay.counts().connections, 2u) << "a dropped connection is made anew";
  EXPECT_EQ(server.request_count(), 3u);
}

// A charged handshake holds the first request of every new connection.
TEST(TcpRelay, ChargedHandshakeHoldsEachNewConnectionsFirstBytes) {
  HttpServer server;
  server.on("GET", "/ping", 200, "pong", "text/plain");
  // The delay for each chunk is zero, so the time measured below comes from the charged handshake
  // alone.
  TcpRelay relay("127.0.0.1", server.port(), milliseconds(0));
  relay.charge_handshakes(milliseconds(150));
  httplib::Client client("127.0.0.1", relay.port());
  client.set_keep_alive(true);
  for (int connection = 0; connection < 2; ++connection) {
    const auto started = std::chrono::steady_clock::now();
    const auto answer = client.Get("/ping");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(150)) << "connection " << connection;
    // This second request leaves the connection count at one for each round. Two rounds make two
    // connections and four requests.
    ASSERT_TRUE(client.Get("/ping"));  // the same connection
    relay.drop_connections();
  }
  EXPECT_EQ(relay.counts().connections, 2u);
  EXPECT_EQ(server.request_count(), 4u);
}

// One request on a plain socket through the relay; the answer's text, or
// "reset" when the connection was reset, "closed" at its end.
std::string ask(int fd) {
  // The blank line ends the request's headers; without it the server would go on waiting for more.
  const std::string request = "GET /ping HTTP/1.1\r\nHost: relay\r\n\r\n";
  // MSG_NOSIGNAL turns a send on a broken connection into an error code; otherwise SIGPIPE could
  // end the whole test process.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return "unsent";
  std::string got;
  // An answer may arrive in several pieces, so the text is gathered until the body's "pong" is in
  // it.
  while (got.find("pong") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // The wait is limited to 60 s for each piece, so a silent relay ends in "no answer". A result
    // of 0 means the time ran out and a negative one that poll failed.
    if (::poll(&p, 1, 60'000) <= 0) return "no answer";
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A reset shows up as a failed recv with ECONNRESET, while an orderly end gives 0 bytes; the
    // test of forgotten connections depends on telling them apart.
    if (n < 0) return errno == ECONNRESET ? "reset" : "error";
    if (n == 0) return "closed";
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return "pong";
}

// The caller owns the descriptor and has to close it. A failed connect is reported as a test
// failure, but the descriptor is returned all the same.
int connect_to_relay(const TcpRelay& relay) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port and address must be in network byte order, hence htons here and htonl above.
  addr.sin_port = htons(static_cast<std::uint16_t>(relay.port()));
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

// A forgotten connection says nothing to its client until the client speaks
// again, which is answered with a reset; none of it reaches the target, and
// the count of what did reach it says so. New connections are relayed.
TEST(TcpRelay, AForgottenConnectionIsResetWhenItsClientSpeaksAgain) {
  HttpServer server;
  server.on("GET", "/ping", 200, "pong", "text/plain");
  TcpRelay relay("127.0.0.1", server.port());
  // The text to look for is named before any traffic, so that the first request is counted too.
  relay.count_sent("GET /ping");
  const int fd = connect_to_relay(relay);
  EXPECT_EQ(ask(fd), "pong");
  relay.forget_connections();
  pollfd quiet{fd, POLLIN, 0};
  // A timeout of 0 makes poll return at once, and 0 events means that neither data nor an end of
  // the connection is waiting.
  EXPECT_EQ(::poll(&quiet, 1, 0), 0) << "no end of file reaches the client";
  EXPECT_EQ(ask(fd), "reset");
  ::close(fd);
  // The client sent the request twice, but the server and the relay's count both stay at 1: the
  // bytes sent after the forgetting went nowhere.
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(relay.sent("GET /ping"), 1u);
  const int again = connect_to_relay(relay);
  EXPECT_EQ(ask(again), "pong");
  ::close(again);
  EXPECT_EQ(relay.sent("GET /ping"), 2u);
  EXPECT_EQ(relay.sent("not sent"), 0u);
}

// The counts tell a pipeline from statements sent one after another.
TEST(TcpRelay, StatementsSentTogetherAreOneRoundTrip) {
  HALVO_REQUIRE_PG();
  const std::string url = fresh_database_url();
  PGconn* direct = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(direct), CONNECTION_OK) << PQerrorMessage(direct);
  // The direct connection serves to learn which host and port libpq settled on, since the URL may
  // leave them out. Both are copied into strings before PQfinish frees the memory they point to.
  const std::string host = PQhost(direct), port = PQport(direct);
  PQfinish(direct);

  // An empty host or one that begins with a slash means a Unix socket, which a TCP relay cannot
  // dial, so the loopback address takes its place.
  TcpRelay relay(host.empty() || host[0] == '/' ? "127.0.0.1" : host, std::stoi(port));
  const std::string relay_port = std::to_string(relay.port());
  const char* keys[] = {"dbname", "host", "port", nullptr};
  const char* values[] = {url.c_str(), "127.0.0.1", relay_port.c_str(), nullptr};
  // The last argument lets dbname hold a whole connection URL. Host and port come after it in the
  // lists and so replace those of the URL, while user and database stay.
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  // Logging in has already cost round trips and a connection; the reset leaves just the statements
  // to be counted.
  relay.reset_counts();

  // PQexec waits for its result before it returns, so the two statements make two turns.
  for (const char* sql : {"SELECT 1", "SELECT 2"}) PQclear(PQexec(conn, sql));
  EXPECT_EQ(relay.counts().round_trips, 2u);

  relay.reset_counts();
  ASSERT_EQ(PQenterPipelineMode(conn), 1);
  for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3"}) {
    // The statement is queued and its result not awaited; PQexec is not allowed while the
    // connection is in pipeline mode.
    ASSERT_EQ(PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0), 1);
  }
  // The sync point ends the batch and sends what is queued. The server answers it with a result of
  // its own, which the loop below takes as its end.
  ASSERT_EQ(PQpipelineSync(conn), 1);
  int results = 0;
  for (bool synced = false; !synced;) {
    PGresult* r = PQgetResult(conn);
    // A null here separates one statement from the next and does not mean that the pipeline is
    // finished, so the loop must go on until the sync result.
    if (r == nullptr) continue;  // the end of one statement's results
    if (PQresultStatus(r) == PGRES_TUPLES_OK) ++results;
    synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
  }
  EXPECT_EQ(results, 3);
  EXPECT_EQ(relay.counts().round_trips, 1u);
  // The connection was opened before the last reset, so zero means that no new one was made for
  // the pipeline.
  EXPECT_EQ(relay.counts().connections, 0u) << "the pipeline went over the open connection";
  PQfinish(conn);
}

}  // namespace
}  // namespace halvo::test
