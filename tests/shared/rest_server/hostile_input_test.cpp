// The local REST server under hostile wire input: it answers or closes, keeps
// its memory bound and serves the next request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "rest_server/rest_server.h"
#include "testkit/pg.h"

namespace halvo::rest_server {
namespace {

using namespace std::chrono_literals;
constexpr const char* kKey = "hostile-key";

// A raw loopback connection: writes bytes as given, reads what comes back.
class Wire {
 public:
  // A constructor cannot return a failure, so a failed connect leaves fd_ at -1 and the tests ask
  // ok() before they use the connection.
  explicit Wire(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Wire() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // False once the peer stopped taking bytes (closed or reset).
  bool send(const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
      // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error return; without it SIGPIPE would end the whole test
      // program.
      const ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Reads until the peer closes or `wait` passes without a byte; `closed`
  // tells which.
  std::string receive(std::chrono::milliseconds wait, bool* closed = nullptr) {
    std::string out;
    char buf[8192];
    while (true) {
      pollfd p{fd_, POLLIN, 0};
      // The wait starts again after each read, so it limits the silence and not the whole call. A
      // failed poll also counts as not closed.
      if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
        if (closed) *closed = false;
        return out;
      }
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative value an error such as a reset; both count as
      // closed, and the bytes read before are still returned.
      if (n <= 0) {
        if (closed) *closed = true;
        return out;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Reads until `marker` has arrived (or the wait ends).
  std::string receive_until(const std::string& marker, std::chrono::milliseconds wait) {
    std::string out;
    char buf[8192];
    // Unlike in receive, this deadline covers the whole call; polling in slices of 50 ms lets the
    // loop look at it again while nothing arrives.
    const auto end = std::chrono::steady_clock::now() + wait;
    while (out.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      // A read can take in bytes beyond the marker. They are returned with the rest, and a later
      // call will not see them again.
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
};

// Without a line end, find gives npos and the whole text comes back, so an empty answer has an
// empty status line.
std::string status_line(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    url_ = halvo::test::fresh_database_url();
    halvo::test::exec_sql(url_, "DROP TABLE IF EXISTS hi_items; CREATE TABLE hi_items (id serial PRIMARY KEY, name text);");
    Options o{.database_url = url_, .api_key = kKey};
    // Both limits are set low so that the tests can cross them quickly: 1 MiB of body and one
    // second of idling.
    o.limits.max_body_bytes = 1024 * 1024;
    o.limits.idle_timeout_seconds = 1;
    server_ = std::make_unique<RestServer>(o);
    // start returns the error as text; an empty one means the server is up.
    ASSERT_EQ(server_->start(), "");
  }

  // The server still answers a plain request on a fresh connection.
  void expect_still_serving() {
    Wire w(server_->port());
    ASSERT_TRUE(w.ok()) << "the server stopped listening";
    // Asks the server to close after its answer, so receive ends with the close and does not sit
    // out its five seconds of silence.
    w.send(std::string("GET /rest/v1/hi_items?select=name HTTP/1.1\r\nHost: x\r\napikey: ") + kKey +
           "\r\nConnection: close\r\n\r\n");
    const std::string answer = w.receive(5000ms);
    EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK") << answer;
  }

  // Each line in `extra` must bring its own line end; the last one added here is the blank line
  // that closes the head. A body, if there is one, is appended by the caller.
  std::string head(const std::string& method, const std::string& extra) {
    return method + " /rest/v1/hi_items HTTP/1.1\r\nHost: x\r\napikey: " + kKey + "\r\n" + extra + "\r\n";
  }

  std::string url_;
  std::unique_ptr<RestServer> server_;
};

TEST_F(HostileInput, HugeChunkSizeAfterAOneByteChunkStopsAtTheBodyLimit) {
  Wire w(server_->port());
  ASSERT_TRUE(w.ok());
  // The second chunk claims 2^64 - 1 bytes. Added to the one byte already received, that wraps to
  // 0 in 64 bits, so a limit check on the plain sum would let it through.
  w.send(head("POST", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n") +
         "1\r\n[\r\nffffffffffffffff\r\n");
  // Twice the body limit: the server must refuse or close before taking it all.
  const std::string block(64 * 1024, ' ');
  bool refused = false;
  // 32 blocks of 64 KiB make 2 MiB against the limit of 1 MiB. A failed send means that the server
  // has hung up, and the loop ends early.
  for (int i = 0; i < 32 && !refused; ++i) refused = !w.send(block);
  bool closed = false;
  const std::string answer = w.receive(3000ms, &closed);
  EXPECT_TRUE(refused || closed || status_line(answer) == "HTTP/1.1 413 Content Too Large") << answer;
  // Closing a connection with unread input can reset it and lose the answer on the way, so an
  // empty answer is accepted, but one that arrives must be the 413.
  if (!answer.empty()) {
    EXPECT_EQ(status_line(answer), "HTTP/1.1 413 Content Too Large");
  }
  expect_still_serving();
}

TEST_F(HostileInput, HeaderBlockBeyondTheLimitInOneBurstIsRefused) {
  Wire w(server_->port());
  ASSERT_TRUE(w.ok());
  // SetUp leaves the header limit at its default, so the padding has to stay above that default if
  // it is ever raised.
  w.send(head("GET", "X-Padding: " + std::string(70 * 1024, 'a') + "\r\n"));
  const std::string answer = w.receive(3000ms);
  EXPECT_EQ(status_line(answer), "HTTP/1.1 431 Request Header Fields Too Large") << status_line(answer);
  expect_still_serving();
}

TEST_F(HostileInput, ContinueOnlyAfterLengthAndKeyAreChecked) {
  // The first case has the right key and fails on its length alone; the other two announce a
  // modest 10 bytes and fail on the key alone.
  struct Case {
    std::string name, request, status;
  } cases[] = {
      {"too long", head("POST", "Content-Length: 99999999999\r\nExpect: 100-continue\r\n"),
       "HTTP/1.1 413 Content Too Large"},
      {"no key", "POST /rest/v1/hi_items HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"wrong key",
       "POST /rest/v1/hi_items HTTP/1.1\r\nHost: x\r\napikey: nope\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
  };
  for (const auto& c : cases) {
    Wire w(server_->port());
    ASSERT_TRUE(w.ok());
    w.send(c.request);
    // Reads until the close or three seconds of silence, not just to the first blank line, so a
    // 100 Continue sent after the refusal would be caught too.
    const std::string answer = w.receive(3000ms);
    EXPECT_EQ(status_line(answer), c.status) << c.name << ": " << answer;
    EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << c.name;
  }

  Wire w(server_->port());
  ASSERT_TRUE(w.ok());
  const std::string body = R"({"name":"ok"})";
  w.send(head("POST", "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nExpect: 100-continue\r\n"));
  // The body is held back until the interim answer has come, as a client that sends Expect would
  // do; the final status then follows on the same connection.
  EXPECT_EQ(status_line(w.receive_until("\r\n\r\n", 3000ms)), "HTTP/1.1 100 Continue");
  w.send(body);
  EXPECT_EQ(status_line(w.receive_until("\r\n\r\n", 3000ms)), "HTTP/1.1 201 Created");
  EXPECT_EQ(halvo::test::count_rows(url_, "hi_items"), 1);
}

TEST_F(HostileInput, IdleConnectionsAreClosed) {
  Wire silent(server_->port());
  ASSERT_TRUE(silent.ok());
  Wire half(server_->port());
  ASSERT_TRUE(half.ok());
  half.send("GET /rest/v1/hi_items HTTP/1.1\r\nHost: x\r\n");  // a head that never ends
  bool closed = false;
  // The silent connection tests the timer before the first byte, the other one the timer within an
  // unfinished head. Ten seconds leave ample room over the limit of one.
  silent.receive(10000ms, &closed);
  EXPECT_TRUE(closed) << "an idle connection stays open";
  half.receive(10000ms, &closed);
  EXPECT_TRUE(closed) << "a stalled head stays open";
  expect_still_serving();
}

TEST_F(HostileInput, SlowAnswerOutlastsTheIdleTimeOut) {
  // The delay of 2.5 seconds is longer than the idle limit of one second, so a timer still running
  // while the answer is prepared would cut the connection first.
  server_->fail({.method = "GET", .status = 503, .delay = 2500ms, .times = 1});
  Wire w(server_->port());
  ASSERT_TRUE(w.ok());
  w.send(head("GET", ""));
  EXPECT_EQ(status_line(w.receive_until("\r\n\r\n", 10000ms)), "HTTP/1.1 503 Service Unavailable")
      << "the time the handler takes is no idle time";
}

TEST_F(HostileInput, ChunkedBodyWithoutKeyIsNeverRead) {
  Wire w(server_->port());
  ASSERT_TRUE(w.ok());
  w.send("POST /rest/v1/hi_items HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n[\r\n"
         "ffffffffffffffff\r\n");
  EXPECT_EQ(status_line(w.receive_until("\r\n\r\n", 3000ms)), "HTTP/1.1 401 Unauthorized");
  bool closed = false;
  // The connection has to end after the refusal: the rest of the unread body would otherwise be
  // taken for the next request.
  w.receive(3000ms, &closed);
  EXPECT_TRUE(closed);
  expect_still_serving();
}

TEST_F(HostileInput, DeeplyNestedBodyIsABadRequest) {
  for (const std::string open : {"[", "{\"a\":"}) {
    std::string body;
    // 100000 levels take 100000 bytes as arrays and 500000 as objects, both below the body limit,
    // so only the depth can be the reason for the refusal. A parser that recursed once per level
    // without a bound could run out of stack here.
    for (int i = 0; i < 100000; ++i) body += open;
    Wire w(server_->port());
    ASSERT_TRUE(w.ok());
    w.send(head("POST", "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
           body);
    // Waits for a closing brace and not for the end of the head, because the error code checked
    // below stands in the JSON body.
    const std::string answer = w.receive_until("}", 5000ms);
    EXPECT_EQ(status_line(answer), "HTTP/1.1 400 Bad Request") << open;
    EXPECT_NE(answer.find("PGRST102"), std::string::npos) << answer;
  }
  expect_still_serving();
  EXPECT_EQ(halvo::test::count_rows(url_, "hi_items"), 0);
}

}  // namespace
}  // namespace halvo::rest_server
