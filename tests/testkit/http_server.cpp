/*
 * Answers HTTP requests on loopback from handlers and faults that a test registers, and keeps a
 * record of what came in. HttpCore passes each request to Impl::handle(), which records it, lets
 * it wait out a hold, picks a fault and a handler, and fills in the response. The test's calls and
 * the requests meet in the lists and counters under `mu`. Handlers and delays run without that
 * lock, so requests can overlap.
 */
#include "testkit/http_server.h"

#include "rest_server/http_core.h"
#include "support/sync/mutex.h"
#include "support/text/text.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace halvo::test {

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::has_header(const std::string& name) const { return headers.count(name) > 0; }

std::string RecordedRequest::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

namespace {

bool path_matches(const std::string& pattern, const std::string& path) {
  if (pattern.empty()) return true;
  if (pattern.back() == '*') return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == path;
}

}  // namespace

struct HttpServer::Impl {
  // Set in the constructor before listening starts and not replaced later, so handle() uses it
  // without `mu`.
  std::unique_ptr<rest_server::HttpCore> core;
  int port = 0;

  mutable sync::Mutex mu;
  std::vector<std::tuple<std::string, std::string, Handler>> handlers HALVO_GUARDED_BY(mu);  // method, path, handler
  std::vector<Fault> faults HALVO_GUARDED_BY(mu);
  std::vector<RecordedRequest> recorded HALVO_GUARDED_BY(mu);
  int in_flight HALVO_GUARDED_BY(mu) = 0;
  int max_in_flight HALVO_GUARDED_BY(mu) = 0;
  // The hold of hold_until(): requests wait until `hold_count` are held (0: no hold).
  int hold_count HALVO_GUARDED_BY(mu) = 0;
  int held HALVO_GUARDED_BY(mu) = 0;
  bool hold_reached HALVO_GUARDED_BY(mu) = false;
  bool stopping HALVO_GUARDED_BY(mu) = false;
  std::chrono::steady_clock::time_point hold_deadline HALVO_GUARDED_BY(mu);
  sync::CondVar released;

  // With `lock` held: keeps this request until the hold is released (by its count, its
  // limit or the stop).
  void wait_for_hold(sync::Lock& lock) HALVO_REQUIRES(mu) {
    if (hold_count == 0) return;
    // After hold_until(3) the first two requests wait with `held` at 1 and 2. The third makes it
    // 3, wakes them and goes on without waiting itself.
    if (++held >= hold_count) {
      hold_reached = true;
      hold_count = 0;
      released.notify_all();
      return;
    }
    // Waiting gives up the lock, so further requests can get in and be counted. The loop rechecks
    // because a wakeup may come without a release.
    while (hold_count != 0 && !stopping)
      if (released.wait_until(lock, hold_deadline) == std::cv_status::timeout) break;
    hold_count = 0;  // a hold that ran out lets the later requests pass too
  }

  void handle(const rest_server::HttpRequest& req, rest_server::HttpResponse& res) {
    RecordedRequest rec;
    rec.arrived = std::chrono::system_clock::now();
    rec.arrived_steady = std::chrono::steady_clock::now();
    rec.method = req.method;
    rec.path = req.path;
    rec.raw_query = req.raw_query;
    rec.target = req.target;
    for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
    for (const auto& [k, v] : text::decode_pairs(rec.raw_query, text::form_decode_bytes)) rec.params.emplace(k, v);
    rec.body = req.body;

    Handler handler;
    std::optional<Fault> fault;
    {
      // Recording and counting come before the hold, so a test can already see the requests that
      // are being held.
      sync::Lock lock(mu);
      recorded.push_back(rec);
      ++in_flight;
      max_in_flight = std::max(max_in_flight, in_flight);
      wait_for_hold(lock);
      // The first matching fault in order of registration applies, and no other. With `times` 2 it
      // drops to 1, then to 0 and is erased; -1 is not counted down. The copy is taken before the
      // erase makes `it` invalid.
      for (auto it = faults.begin(); it != faults.end(); ++it) {
        if ((it->method.empty() || it->method == rec.method) && path_matches(it->path, rec.path)) {
          fault = *it;
          if (it->times > 0 && --it->times == 0) faults.erase(it);
          break;
        }
      }
      // Latest registration wins: search from the back.
      for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (std::get<0>(*it) == rec.method && path_matches(std::get<1>(*it), rec.path)) {
          handler = std::get<2>(*it);
          break;
        }
      }
    }

    Reply reply;
    if (handler) {
      try {
        // Runs on copies taken under the lock, so a handler may itself call on() or requests()
        // without blocking on `mu`.
        handler(rec, reply);
      } catch (const std::exception& e) {
        reply.status = 500;
        reply.content_type = "text/plain";
        reply.body = std::string("test handler threw: ") + e.what();
      }
    } else {
      reply.status = 404;
      reply.content_type = "text/plain";
      reply.body = "no test handler for " + rec.method + " " + rec.path;
    }
    // A fault is laid over the finished reply: the handler has already run, with its side effects.
    // Delays add up, so 100 ms and 200 ms give 300 ms. A fault also applies where no handler
    // matched.
    if (fault) {
      if (fault->status) reply.status = fault->status;
      if (fault->body) reply.body = *fault->body;
      reply.delay += fault->delay;
      reply.truncate_body = reply.truncate_body || fault->truncate_body;
    }

    // The request still counts as in flight during the pause, so a delay helps requests overlap in
    // max_in_flight().
    if (reply.delay.count() > 0) core->pause(reply.delay);

    res.status = reply.status;
    res.headers = reply.headers;
    if (!reply.content_type.empty()) res.headers.emplace_back("Content-Type", reply.content_type);
    res.body = reply.body;
    res.drop_connection = reply.drop_connection;
    if (reply.truncate_body) {
      // A body of 0 or 1 bytes has no first half to send, so a longer broken JSON text takes its
      // place.
      if (res.body.size() < 2) res.body = "{\"broken\":";
      res.truncate_body = true;
    }

    sync::Lock lock(mu);
    --in_flight;
  }
};

HttpServer::HttpServer() : HttpServer(0) {}

HttpServer::HttpServer(int port) : impl_(std::make_unique<Impl>()) {
  auto* impl = impl_.get();
  // The core is stored before listen(), since a request may arrive at once and handle() needs it.
  // The raw pointer stays good because the Impl is on the heap and the server cannot be copied.
  impl->core = std::make_unique<rest_server::HttpCore>(
      [impl](const rest_server::HttpRequest& req, rest_server::HttpResponse& res) { impl->handle(req, res); });
  // listen() answers an error text, empty on success.
  if (auto e = impl->core->listen("127.0.0.1", port); !e.empty()) {
    throw std::runtime_error("test HTTP server: cannot listen on loopback: " + e);
  }
  // Read back from the core, as port 0 asks for a free one.
  impl->port = impl->core->port();
}

// Stopping has to come before the members go: Impl destroys its lists and mutex before `core`, and
// handle() uses them.
HttpServer::~HttpServer() { stop(); }

void HttpServer::stop() {
  {
    // The flag is set and the waiters woken before the core stops; otherwise held requests would
    // sit until their deadline. The destructor calls this again after an explicit stop().
    sync::Lock lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->released.notify_all();
  impl_->core->stop();
}

int HttpServer::port() const { return impl_->port; }

std::string HttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void HttpServer::on(const std::string& method, const std::string& path, Handler handler) {
  sync::Lock lock(impl_->mu);
  impl_->handlers.emplace_back(method, path, std::move(handler));
}

void HttpServer::on(const std::string& method, const std::string& path, int status, std::string body,
                    std::string content_type) {
  on(method, path, [status, body = std::move(body), ct = std::move(content_type)](const RecordedRequest&, Reply& r) {
    r.status = status;
    r.body = body;
    r.content_type = ct;
  });
}

void HttpServer::fail(Fault fault) {
  sync::Lock lock(impl_->mu);
  // A count of 0 is dropped here because handle() would treat it as unlimited.
  if (fault.times != 0) impl_->faults.push_back(std::move(fault));
}

void HttpServer::clear_faults() {
  sync::Lock lock(impl_->mu);
  impl_->faults.clear();
}

std::vector<RecordedRequest> HttpServer::requests() const {
  sync::Lock lock(impl_->mu);
  return impl_->recorded;
}

std::vector<RecordedRequest> HttpServer::requests_to(const std::string& path) const {
  sync::Lock lock(impl_->mu);
  std::vector<RecordedRequest> out;
  for (const auto& r : impl_->recorded) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

std::size_t HttpServer::request_count() const {
  sync::Lock lock(impl_->mu);
  return impl_->recorded.size();
}

void HttpServer::clear_requests() {
  sync::Lock lock(impl_->mu);
  impl_->recorded.clear();
}

std::size_t HttpServer::connections_accepted() const { return impl_->core->connections_accepted(); }

int HttpServer::max_in_flight() const {
  sync::Lock lock(impl_->mu);
  return impl_->max_in_flight;
}

void HttpServer::reset_max_in_flight() {
  sync::Lock lock(impl_->mu);
  // Starts from the requests still under way, not from 0: with two running, the new maximum is 2.
  impl_->max_in_flight = impl_->in_flight;
}

void HttpServer::hold_until(int count, std::chrono::milliseconds limit) {
  sync::Lock lock(impl_->mu);
  impl_->hold_count = count;
  impl_->held = 0;
  impl_->hold_reached = false;
  // The limit runs from this call, not from the first held request, and all held requests share
  // the one deadline.
  impl_->hold_deadline = std::chrono::steady_clock::now() + limit;
}

bool HttpServer::hold_reached() const {
  sync::Lock lock(impl_->mu);
  return impl_->hold_reached;
}

int HttpServer::closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname() then reads back in network byte
  // order.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot find a free loopback port");
  }
  ::close(fd);  // bound but never listening: nothing accepts on it once closed
  return ntohs(addr.sin_port);
}

std::string HttpServer::refused_base_url() { return "http://127.0.0.1:" + std::to_string(closed_port()); }

}  // namespace halvo::test
