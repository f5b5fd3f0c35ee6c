#pragma once
// A small HTTP/1.1 server for loopback use: one thread per connection,
// keep-alive, Content-Length and chunked request bodies, "Expect:
// 100-continue". Requests reach the handler exactly as sent: headers such as
// Range are the handler's business (general-purpose servers answer a
// PostgREST-style "Range: 0-9" with 416 on their own).
#include <chrono>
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

class HttpCore {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

  explicit HttpCore(Handler handler);
  ~HttpCore();  // stops
  HttpCore(const HttpCore&) = delete;
  HttpCore& operator=(const HttpCore&) = delete;

  // Binds and starts accepting; "" on success, else the reason. Port 0 picks a free port.
  std::string listen(const std::string& host, int port);
  int port() const;

  // Stops accepting, closes every connection and waits for their threads.
  // Later connections to the port are refused.
  void stop();

  // Sleeps up to `d`, waking early when the server stops (for delayed answers).
  void pause(std::chrono::milliseconds d);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The standard reason phrase of a status ("" when none).
const char* reason_phrase(int status);

}  // namespace halvo::rest_server
