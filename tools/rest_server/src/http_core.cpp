#include "rest_server/http_core.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "support/sync/mutex.h"
#include "support/text/text.h"

namespace halvo::rest_server {

const char* reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (::strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  }
  return {};
}

bool HttpRequest::has_header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (::strcasecmp(k.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

namespace {

// One request from its first line to the end of its answer.
struct HttpExchange {
  HttpRequest request;
  HttpResponse response;
  bool started = false;    // the head was seen
  bool too_large = false;  // the body outgrew the limit while arriving
  std::size_t sent = 0;    // bytes of a broken body handed out so far
};

// Hands out the first half of the body, then breaks the connection.
ssize_t read_broken_body(void* cls, uint64_t pos, char* buf, size_t max) {
  auto* ex = static_cast<HttpExchange*>(cls);
  const std::string& body = ex->response.body;
  const std::size_t half = body.size() / 2;
  if (pos >= half) return MHD_CONTENT_READER_END_WITH_ERROR;
  const std::size_t n = std::min<std::size_t>(max, half - pos);
  std::memcpy(buf, body.data() + pos, n);
  return static_cast<ssize_t>(n);
}

// Header values without the optional blanks around them (RFC 9110 5.5).
MHD_Result collect_header(void* cls, MHD_ValueKind, const char* key, const char* value) {
  std::string_view v = value ? value : "";
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  static_cast<HttpRequest*>(cls)->headers.emplace_back(key ? key : "", std::string(v));
  return MHD_YES;
}

}  // namespace

struct HttpCore::State {
  Handler handler;
  HeadCheck head_check;
  HttpLimits limits;
  MHD_Daemon* daemon = nullptr;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> accepted{0};
  sync::Mutex mu;
  sync::CondVar cv;

  // ---- The bound on the time a request head may take ----
  // Each open connection, with a socket of our own on it (a duplicate: it
  // stays valid until the connection is forgotten, whatever the library does
  // with its descriptor) and since when it is waiting for a whole head.
  struct Waiting {
    int fd = -1;
    std::chrono::steady_clock::time_point since;
    bool in_head = true;
  };
  sync::Mutex conns_mu;
  std::unordered_map<MHD_Connection*, Waiting> conns;
  std::thread watchdog;

  // ---- The connection slots ----
  // Connections are accepted here, not by the library, and only while a slot is
  // free; otherwise they wait in the listening socket's backlog. The library
  // would accept a connection over its limit and close it at once, and it frees
  // a slot only some time after the connection's end can be seen: a client that
  // came in between would be turned away with a closed connection.
  // A socket handed over is taken in by the library's own thread, later: it
  // holds its slot from the moment it is accepted (by its descriptor, until
  // the library reports the connection started).
  int listen_fd = -1;
  std::thread acceptor;
  sync::CondVar slot_freed;  // with conns_mu
  std::unordered_set<int> handed;      // accepted sockets the library has not started yet

  bool slot_free() const { return conns.size() + handed.size() < limits.max_connections; }

  void accept_connections() {
    while (!stopping) {
      {
        sync::Lock lock(conns_mu);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (!stopping && !slot_free() && slot_freed.wait_until(lock, until) == std::cv_status::no_timeout) {
        }
        if (!stopping && !slot_free()) continue;
        if (stopping) return;
      }
      pollfd p{listen_fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      sockaddr_storage addr{};
      socklen_t len = sizeof addr;
      const int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors: the client waits in the backlog until some are given back.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          sync::Lock lock(mu);
          const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
          while (!stopping && cv.wait_until(lock, until) == std::cv_status::no_timeout) {
          }
        }
        continue;
      }
      {
        sync::Lock lock(conns_mu);
        handed.insert(fd);
      }
      // The library takes the socket over (and closes it should it fail).
      if (MHD_add_connection(daemon, fd, reinterpret_cast<sockaddr*>(&addr), len) != MHD_YES) {
        sync::Lock lock(conns_mu);
        handed.erase(fd);
      }
    }
  }

  void head_state(MHD_Connection* con, bool in_head) {
    sync::Lock lock(conns_mu);
    auto it = conns.find(con);
    if (it == conns.end()) return;
    it->second.in_head = in_head;
    it->second.since = std::chrono::steady_clock::now();
  }

  static void on_connection(void* cls, MHD_Connection* con, void**, MHD_ConnectionNotificationCode code) {
    auto* s = static_cast<State*>(cls);
    sync::Lock lock(s->conns_mu);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      ++s->accepted;
      // Counted as a slot taken even without a socket of our own (no bound on its head then).
      const MHD_ConnectionInfo* info = MHD_get_connection_info(con, MHD_CONNECTION_INFO_CONNECTION_FD);
      if (info) s->handed.erase(info->connect_fd);
      const int fd = info ? ::fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 0) : -1;
      s->conns[con] = Waiting{fd, std::chrono::steady_clock::now(), true};
    } else if (auto it = s->conns.find(con); it != s->conns.end()) {
      if (it->second.fd >= 0) ::close(it->second.fd);
      s->conns.erase(it);
      s->slot_freed.notify_all();
    }
  }

  // Shuts the socket of every connection whose head is overdue: the
  // library's connection thread then sees the end of the stream and closes it.
  void watch_heads() {
    const auto limit = std::chrono::seconds(limits.header_timeout_seconds);
    sync::Lock lock(mu);
    while (!stopping) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      while (!stopping && cv.wait_until(lock, until) == std::cv_status::no_timeout) {
      }
      const auto now = std::chrono::steady_clock::now();
      sync::Lock guard(conns_mu);
      for (auto& [con, w] : conns) {
        if (!w.in_head || w.fd < 0 || now - w.since < limit) continue;
        ::shutdown(w.fd, SHUT_RDWR);
        w.in_head = false;
      }
    }
  }

  MHD_Result answer(MHD_Connection* con, HttpExchange& ex) {
    HttpResponse& res = ex.response;
    if (res.drop_connection || stopping) return MHD_NO;
    MHD_Response* r = res.truncate_body
                          ? MHD_create_response_from_callback(res.body.size(), 16 * 1024, read_broken_body, &ex, nullptr)
                          : MHD_create_response_from_buffer(res.body.size(), res.body.data(), MHD_RESPMEM_PERSISTENT);
    if (!r) return MHD_NO;
    for (const auto& [k, v] : res.headers) {
      if (::strcasecmp(k.c_str(), "Content-Length") == 0) continue;  // the library counts
      MHD_add_response_header(r, k.c_str(), v.c_str());
    }
    if (res.truncate_body) MHD_add_response_header(r, "Connection", "close");
    const MHD_Result ok = MHD_queue_response(con, static_cast<unsigned>(res.status), r);
    MHD_destroy_response(r);
    return ok;
  }

  // Refuses the request before its body: the answer is sent and the
  // connection closed, so no unread body is mistaken for a next request.
  MHD_Result refuse(MHD_Connection* con, HttpExchange& ex, int status) {
    ex.response = HttpResponse{};
    ex.response.status = status;
    ex.response.headers.emplace_back("Connection", "close");
    return answer(con, ex);
  }

  MHD_Result access(MHD_Connection* con, const char* method, const char* upload_data, size_t* upload_size,
                    void** req_cls) {
    auto* ex = static_cast<HttpExchange*>(*req_cls);
    if (!ex) return MHD_NO;  // the target was never seen
    HttpRequest& req = ex->request;
    if (!ex->started) {
      ex->started = true;
      head_state(con, false);
      req.method = method;
      MHD_get_connection_values(con, MHD_HEADER_KIND, collect_header, &req);
      const std::string length = req.header("Content-Length");
      if (!length.empty()) {
        if (!text::is_digits(length)) return refuse(con, *ex, 400);
        if (length.size() > 19 || std::stoull(length) > limits.max_body_bytes) return refuse(con, *ex, 413);
      }
      if (head_check) {
        HttpResponse early;
        bool answered = false;
        try {
          answered = head_check(req, early);
        } catch (const std::exception&) {
          early = HttpResponse{};
          early.status = 500;
          answered = true;
        }
        if (answered) {
          ex->response = std::move(early);
          ex->response.headers.emplace_back("Connection", "close");
          return answer(con, *ex);
        }
      }
      return MHD_YES;  // the library now sends "100 Continue" when asked for and reads the body
    }
    if (*upload_size > 0) {
      if (req.body.size() + *upload_size > limits.max_body_bytes) {
        // Chunked bodies announce no length: stop at the limit and close.
        ex->too_large = true;
        *upload_size = 0;
        return refuse(con, *ex, 413);
      }
      req.body.append(upload_data, *upload_size);
      *upload_size = 0;
      return MHD_YES;
    }
    if (ex->too_large) return MHD_YES;
    try {
      handler(req, ex->response);
    } catch (const std::exception& e) {
      ex->response = HttpResponse{};
      ex->response.status = 500;
      ex->response.body = std::string("handler fault: ") + e.what();
      ex->response.headers.emplace_back("Content-Type", "text/plain");
    }
    return answer(con, *ex);
  }

  // Called with the target exactly as sent, before the library parses it.
  static void* begin(void* cls, const char* uri, MHD_Connection*) {
    (void)cls;
    auto* ex = new HttpExchange;
    HttpRequest& req = ex->request;
    req.target = uri ? uri : "";
    const auto q = req.target.find('?');
    req.path = text::percent_decode(req.target.substr(0, q));
    if (q != std::string::npos) req.raw_query = req.target.substr(q + 1);
    return ex;
  }

  static void end(void* cls, MHD_Connection* con, void** req_cls, MHD_RequestTerminationCode) {
    delete static_cast<HttpExchange*>(*req_cls);
    *req_cls = nullptr;
    // The next head on a kept-alive connection is bounded from here.
    static_cast<State*>(cls)->head_state(con, true);
  }

  static MHD_Result on_request(void* cls, MHD_Connection* con, const char*, const char* method, const char*,
                               const char* upload_data, size_t* upload_size, void** req_cls) {
    return static_cast<State*>(cls)->access(con, method, upload_data, upload_size, req_cls);
  }

  // The library rewrites the target in place while parsing; the raw copy
  // lives in the exchange, so nothing needs unescaping here.
  static size_t keep_escaped(void*, MHD_Connection*, char* s) { return std::strlen(s); }
};

HttpCore::HttpCore(Handler handler, HttpLimits limits) : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
  state_->limits = limits;
}

HttpCore::~HttpCore() { stop(); }

void HttpCore::set_head_check(HeadCheck check) { state_->head_check = std::move(check); }

std::string HttpCore::listen(const std::string& host, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return "not an IPv4 address: " + host;
  auto* s = state_.get();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("no socket: ") + std::strerror(errno);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    return "could not listen on " + host + ":" + std::to_string(port) + ": " + why;
  }
  // The slots are counted by the acceptor; the library's own limit only has to stay
  // above it while the threads of connections already ended are still being let go.
  const unsigned library_limit = 2 * s->limits.max_connections + 16;
  s->daemon = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_NO_LISTEN_SOCKET |
          MHD_USE_ITC,
      0, nullptr, nullptr, &State::on_request, s,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(s->limits.max_head_bytes + 4096),
      MHD_OPTION_CONNECTION_TIMEOUT, s->limits.idle_timeout_seconds,
      MHD_OPTION_CONNECTION_LIMIT, library_limit,
      MHD_OPTION_URI_LOG_CALLBACK, &State::begin, s,
      MHD_OPTION_NOTIFY_COMPLETED, &State::end, s,
      MHD_OPTION_NOTIFY_CONNECTION, &State::on_connection, s,
      MHD_OPTION_UNESCAPE_CALLBACK, &State::keep_escaped, s,
      MHD_OPTION_END);
  if (!s->daemon) {
    ::close(fd);
    return "the HTTP library could not start";
  }
  s->listen_fd = fd;
  s->port = ntohs(addr.sin_port);
  s->acceptor = std::thread([s] { s->accept_connections(); });
  if (s->limits.header_timeout_seconds > 0) s->watchdog = std::thread([s] { s->watch_heads(); });
  return {};
}

int HttpCore::port() const { return state_->port; }

void HttpCore::stop() {
  auto& s = *state_;
  {
    sync::Lock lock(s.mu);
    s.stopping = true;
  }
  s.cv.notify_all();
  {
    sync::Lock lock(s.conns_mu);
    s.slot_freed.notify_all();
  }
  if (s.acceptor.joinable()) s.acceptor.join();
  if (s.listen_fd >= 0) {
    ::close(s.listen_fd);  // later connections are refused
    s.listen_fd = -1;
  }
  if (s.watchdog.joinable()) s.watchdog.join();
  if (s.daemon) {
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
  }
}

std::size_t HttpCore::connections_accepted() const { return state_->accepted; }

void HttpCore::pause(std::chrono::milliseconds d) {
  auto& s = *state_;
  sync::Lock lock(s.mu);
  const auto until = std::chrono::steady_clock::now() + d;
  while (!s.stopping && s.cv.wait_until(lock, until) == std::cv_status::no_timeout) {
  }
}

}  // namespace halvo::rest_server
