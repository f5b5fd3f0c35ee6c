#include "rest_server/http_core.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include "support/text/text.h"

namespace halvo::rest_server {

namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
}

}  // namespace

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

struct HttpCore::State {
  Handler handler;
  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  std::mutex mu;
  std::condition_variable cv;
  std::set<int> client_fds;
  std::list<std::thread> workers;
  std::vector<std::thread::id> finished;

  // Reads more bytes into buf; false on close, error or stop.
  bool fill(int fd, std::string& buf) {
    char chunk[16384];
    while (!stopping) {
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 100);
      if (r < 0 && errno != EINTR) return false;
      if (r <= 0) continue;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buf.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    return false;
  }

  bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  void send_simple(int fd, int status) {
    std::string msg = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send_all(fd, msg);
  }

  // Reads a body of exactly n bytes from buf (+ socket).
  bool read_exact(int fd, std::string& buf, std::size_t n, std::string& out) {
    while (buf.size() < n) {
      if (!fill(fd, buf)) return false;
    }
    out = buf.substr(0, n);
    buf.erase(0, n);
    return true;
  }

  bool read_line(int fd, std::string& buf, std::string& line) {
    while (true) {
      const auto eol = buf.find("\r\n");
      if (eol != std::string::npos) {
        line = buf.substr(0, eol);
        buf.erase(0, eol + 2);
        return true;
      }
      if (buf.size() > kMaxHeaderBytes || !fill(fd, buf)) return false;
    }
  }

  void serve(int fd) {
    std::string buf;
    while (!stopping) {
      // Head.
      std::size_t end;
      while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
        if (buf.size() > kMaxHeaderBytes) {
          send_simple(fd, 431);
          return;
        }
        if (!fill(fd, buf)) return;
      }
      const std::string head = buf.substr(0, end);
      buf.erase(0, end + 4);

      HttpRequest req;
      std::size_t pos = head.find("\r\n");
      const std::string request_line = head.substr(0, pos);
      {
        const auto s1 = request_line.find(' ');
        const auto s2 = request_line.rfind(' ');
        if (s1 == std::string::npos || s2 == s1) {
          send_simple(fd, 400);
          return;
        }
        req.method = request_line.substr(0, s1);
        req.target = request_line.substr(s1 + 1, s2 - s1 - 1);
      }
      const bool http10 = request_line.size() >= 8 && request_line.compare(request_line.size() - 8, 8, "HTTP/1.0") == 0;
      while (pos != std::string::npos) {
        const std::size_t next = head.find("\r\n", pos + 2);
        const std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        pos = next;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        req.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
      }
      const auto q = req.target.find('?');
      req.path = text::percent_decode(req.target.substr(0, q));
      if (q != std::string::npos) req.raw_query = req.target.substr(q + 1);

      // Body.
      const std::string te = req.header("Transfer-Encoding");
      const std::string cl = req.header("Content-Length");
      if (::strcasecmp(req.header("Expect").c_str(), "100-continue") == 0) {
        if (!send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return;
      }
      if (!te.empty() && ::strcasecmp(te.c_str(), "identity") != 0) {
        while (true) {
          std::string size_line;
          if (!read_line(fd, buf, size_line)) return;
          const std::size_t size = std::strtoul(size_line.c_str(), nullptr, 16);
          if (size == 0) {
            std::string trailer;
            do {
              if (!read_line(fd, buf, trailer)) return;
            } while (!trailer.empty());
            break;
          }
          if (req.body.size() + size > kMaxBodyBytes) {
            send_simple(fd, 413);
            return;
          }
          std::string chunk, crlf;
          if (!read_exact(fd, buf, size, chunk) || !read_exact(fd, buf, 2, crlf)) return;
          req.body += chunk;
        }
      } else if (!cl.empty()) {
        const unsigned long long n = std::strtoull(cl.c_str(), nullptr, 10);
        if (n > kMaxBodyBytes) {
          send_simple(fd, 413);
          return;
        }
        if (!read_exact(fd, buf, static_cast<std::size_t>(n), req.body)) return;
      }

      HttpResponse res;
      try {
        handler(req, res);
      } catch (const std::exception& e) {
        res = HttpResponse{};
        res.status = 500;
        res.body = std::string("handler fault: ") + e.what();
        res.headers.emplace_back("Content-Type", "text/plain");
      }
      if (res.drop_connection || stopping) return;

      const bool close = http10 || ::strcasecmp(req.header("Connection").c_str(), "close") == 0 || res.truncate_body;
      std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + reason_phrase(res.status) + "\r\n";
      for (const auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
      const bool no_body = res.status == 204 || res.status == 304 || (res.status >= 100 && res.status < 200);
      if (!no_body) out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
      if (close) out += "Connection: close\r\n";
      out += "\r\n";
      if (!no_body && req.method != "HEAD") {
        out += res.truncate_body ? res.body.substr(0, res.body.size() / 2) : res.body;
      }
      if (!send_all(fd, out) || close) return;
    }
  }

  void accept_loop() {
    while (!stopping) {
      pollfd p{listen_fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 100);
      if (r <= 0) continue;
      if (stopping) break;
      const int fd = ::accept(listen_fd, nullptr, nullptr);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(mu);
      reap_locked();
      client_fds.insert(fd);
      workers.emplace_back([this, fd] {
        serve(fd);
        std::lock_guard l(mu);
        client_fds.erase(fd);
        ::close(fd);
        finished.push_back(std::this_thread::get_id());
      });
    }
  }

  void reap_locked() {
    for (auto id : finished) {
      for (auto it = workers.begin(); it != workers.end(); ++it) {
        if (it->get_id() == id) {
          it->join();
          workers.erase(it);
          break;
        }
      }
    }
    finished.clear();
  }
};

HttpCore::HttpCore(Handler handler) : state_(std::make_shared<State>()) { state_->handler = std::move(handler); }

HttpCore::~HttpCore() { stop(); }

std::string HttpCore::listen(const std::string& host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::strerror(errno);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    ::close(fd);
    return "not an IPv4 address: " + host;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
    std::string e = std::strerror(errno);
    ::close(fd);
    return e;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  state_->listen_fd = fd;
  state_->port = ntohs(addr.sin_port);
  auto* s = state_.get();
  state_->acceptor = std::thread([s] { s->accept_loop(); });
  return {};
}

int HttpCore::port() const { return state_->port; }

void HttpCore::stop() {
  auto& s = *state_;
  s.stopping = true;
  s.cv.notify_all();
  // Wakes the accept loop's poll at once (Linux answers it on a listening socket).
  if (s.listen_fd >= 0) ::shutdown(s.listen_fd, SHUT_RDWR);
  if (s.acceptor.joinable()) s.acceptor.join();
  if (s.listen_fd >= 0) {
    ::close(s.listen_fd);
    s.listen_fd = -1;
  }
  std::list<std::thread> workers;
  {
    std::lock_guard lock(s.mu);
    for (int fd : s.client_fds) ::shutdown(fd, SHUT_RDWR);
    workers.swap(s.workers);
    s.finished.clear();
  }
  for (auto& t : workers) {
    if (t.joinable()) t.join();
  }
}

void HttpCore::pause(std::chrono::milliseconds d) {
  auto& s = *state_;
  std::unique_lock lock(s.mu);
  s.cv.wait_for(lock, d, [&] { return s.stopping.load(); });
}

}  // namespace halvo::rest_server
