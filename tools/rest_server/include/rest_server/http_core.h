#pragma once
// The HTTP/1.1 side of the loopback servers, on libmicrohttpd (one thread per
// connection, so a handler may block or sleep). Requests reach the handler
// exactly as sent: headers such as Range are the handler's business
// (general-purpose routers answer a PostgREST-style "Range: 0-9" with 416 on
// their own). The library keeps the wire honest: the header block must fit
// the connection's memory, chunk sizes are checked, idle connections are
// closed, a head that takes too long is cut off, and "100 Continue" goes out
// only after the head check accepted the request (Content-Length within the
// limit, key checked by the caller).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvo::rest_server {

struct HttpRequest {
  std::string method;
  std::string target;     // as sent
  std::string path;       // target before '?', percent-decoded
  std::string raw_query;  // after '?', as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;
  std::string header(const std::string& name) const;  // first value, case-insensitive; "" when absent
  bool has_header(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Announce the whole body but send only its first half, then close: the
  // client sees a broken body.
  bool truncate_body = false;
  // Close the connection without answering.
  bool drop_connection = false;
};

struct HttpLimits {
  std::size_t max_head_bytes = 48 * 1024;         // request line and headers together
  std::size_t max_body_bytes = 64u * 1024u * 1024u;
  unsigned idle_timeout_seconds = 30;              // a connection silent this long is closed
  // A connection that has not sent a whole request head this long after it
  // was opened (or after its last answer) is closed, however steadily it
  // trickles header lines; 0: no bound. Clients that send their headers
  // slowly then cannot hold every connection slot.
  unsigned header_timeout_seconds = 10;
  // Connections served at once; a further one waits, unanswered but open, until a
  // connection ends.
  unsigned max_connections = 512;
};

class HttpCore {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
  // Sees the request before its body is read (body empty); returning true
  // answers `res` at once and the body is never read.
  using HeadCheck = std::function<bool(const HttpRequest&, HttpResponse&)>;

  explicit HttpCore(Handler handler, HttpLimits limits = {});
  ~HttpCore();  // stops
  HttpCore(const HttpCore&) = delete;
  HttpCore& operator=(const HttpCore&) = delete;

  void set_head_check(HeadCheck check);  // before listen()

  // Binds and starts accepting; "" on success, else the reason. Port 0 picks a free port.
  std::string listen(const std::string& host, int port);
  int port() const;

  // Stops accepting, closes every connection and waits for their threads.
  // Later connections to the port are refused.
  void stop();

  // Sleeps up to `d`, waking early when the server stops (for delayed answers).
  void pause(std::chrono::milliseconds d);

  // Connections accepted since listen() (kept-alive ones count once).
  std::size_t connections_accepted() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The standard reason phrase of a status ("" when none).
const char* reason_phrase(int status);

}  // namespace halvo::rest_server
