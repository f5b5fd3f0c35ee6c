#pragma once
// A loopback HTTP server for tests (the libmicrohttpd side of tools/rest_server,
// which hands every header, Range included, to the handler unchanged).
//
//   halvo::test::HttpServer server;                  // listening on 127.0.0.1:<free port>
//   server.on("GET", "/v2/items", [](const auto& req, auto& reply) {
//     reply.body = R"({"items":[]})";
//   });
//   server.on("POST", "/upload/*", ...);             // a trailing '*' matches any rest of the path
//   server.fail({.path = "/v2/items", .status = 503, .times = 1});
//   ... point the client at server.base_url() ...
//   auto seen = server.requests();                   // every request, in arrival order
//
// Requests without a handler get 404 and are recorded too. A reply with the
// header "Connection: close" closes the connection after it. The server stops in
// its destructor (or with stop(); afterwards connections to its port are refused).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvo::test {

struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using HeaderMap = std::multimap<std::string, std::string, CaseLess>;

struct RecordedRequest {
  std::string method;
  std::string path;       // without the query
  std::string raw_query;  // the text after '?', exactly as sent (empty when none)
  std::string target;     // path and query exactly as sent (not decoded)
  HeaderMap headers;      // names compared without regard to case
  std::multimap<std::string, std::string> params;  // query parameters, decoded
  std::string body;
  std::chrono::system_clock::time_point arrived;
  std::chrono::steady_clock::time_point arrived_steady;

  // First value of a header / query parameter, or "" when absent.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
  std::string param(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // Sleep this long before answering.
  std::chrono::milliseconds delay{0};
  // Announce the full body length but send only the first half, then drop the
  // connection: the client sees a broken body.
  bool truncate_body = false;
  // Close the connection without answering (the request was read and handled).
  bool drop_connection = false;
};

using Handler = std::function<void(const RecordedRequest&, Reply&)>;

// A fault answered instead of the handler while it lasts.
struct Fault {
  std::string method;  // empty: any method
  std::string path;    // empty: any path; a trailing '*' matches any rest
  int status = 0;      // 0: keep the handler's status
  std::optional<std::string> body;  // replaces the handler's body when set
  std::chrono::milliseconds delay{0};
  bool truncate_body = false;
  int times = -1;      // how many requests it hits; -1: until clear_faults()
};

class HttpServer {
 public:
  HttpServer();  // starts listening right away
  // Listening on this loopback port (one an earlier server let go, to stand
  // for a service that restarted); 0: a free one.
  explicit HttpServer(int port);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const;
  std::string base_url() const;  // "http://127.0.0.1:<port>"

  // Registers a handler for a method and a path (exact, or a prefix when it ends
  // in '*'). Later registrations for the same method and path replace earlier ones.
  void on(const std::string& method, const std::string& path, Handler handler);
  // Shorthand: always answer this status and body.
  void on(const std::string& method, const std::string& path, int status, std::string body,
          std::string content_type = "application/json");

  void fail(Fault fault);
  void clear_faults();

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(const std::string& path) const;  // exact path
  std::size_t request_count() const;
  void clear_requests();

  // Connections accepted since start; a connection kept alive for several
  // requests counts once.
  std::size_t connections_accepted() const;

  // Largest number of requests being handled at one time since start (or reset).
  int max_in_flight() const;
  void reset_max_in_flight();

  // Holds the requests that arrive from now on until `count` of them are in at once, then
  // answers them all; later requests pass. So a test shows that requests are under way
  // together without guessing how long a loaded machine takes to send them. `limit` only
  // bounds a hang: when it passes (or the server stops) the held requests are answered and
  // hold_reached() stays false.
  void hold_until(int count, std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Whether the last hold was released by its count.
  bool hold_reached() const;

  // Stops listening; later connections to port() are refused.
  void stop();

  // A loopback port nobody listens on (connections are refused) and its URL.
  static int closed_port();
  static std::string refused_base_url();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvo::test
