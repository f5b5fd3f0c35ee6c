// The real HTTP client on libcurl: one easy handle per request, run on a
// lane of kept connections (curl_connections.h), several at once through the
// multi interface.
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "platform/env/env.h"
#include "platform/http/curl_connections.h"
#include "platform/http/http.h"
#include "support/text/quoted_start.h"

namespace halvo::http {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const std::string& no_proxy_list() {
  static const std::string list = [] {
    std::string out = env::get_non_empty("no_proxy").value_or(env::get_non_empty("NO_PROXY").value_or(""));
    if (out == "*") return out;
    if (!out.empty()) out += ",";
    return out + "localhost,127.0.0.1,::1";
  }();
  return list;
}

bool has_header(const Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers)
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), name.size()) == 0) return true;
  return false;
}

// The address as the callers' texts show it: parsed and written back
// ("http://host:1" becomes "http://host:1/"); the text as given when it does
// not parse.
std::string normalized_url(const std::string& url, std::string* error = nullptr) {
  CURLU* u = curl_url();
  std::string out = url;
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  if (rc == CURLUE_OK) {
    char* s = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &s, 0) == CURLUE_OK && s) out = s;
    curl_free(s);
    char* scheme = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
      std::string sc = scheme;
      if (error && sc != "http" && sc != "https") *error = fmt::format("URL scheme is not allowed: {}", sc);
    }
    curl_free(scheme);
  } else if (error) {
    *error = curl_url_strerror(rc);
  }
  curl_url_cleanup(u);
  return out;
}

// One exchange in progress: the easy handle and what it has received.
struct Transfer {
  const Request* request = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::string url;  // normalised, for error texts
  std::string build_error;
  Response response;
  bool headers_done = false;
  bool over_limit = false;
  // How often the request went out, and whether it may go out again.
  int sends = 0;
  int answers = 0;          // final status lines received so far
  int answers_at_send = 0;  // `answers` when it last went out
  bool resend_refused = false;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (header_list) curl_slist_free_all(header_list);
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    t->headers_done = true;
    if (t->response.body.size() + n > t->request->body_limit) {
      t->over_limit = true;
      return 0;  // aborts the transfer
    }
    if (t->response.body.empty()) {
      // A body of announced length is given its room at once (within the
      // limit), not grown piece by piece.
      curl_off_t length = -1;
      if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
        t->response.body.reserve(std::min(static_cast<std::size_t>(length), t->request->body_limit));
    }
    t->response.body.append(data, n);
    return n;
  }

  // Called before each time the request goes out. libcurl sends it again
  // after a redirect, and when a kept connection turns out to have been
  // closed by the server before any answer came. In that second case the
  // server may have received and acted on it: a request that is not
  // idempotent goes out once only and fails as it would have on a connection
  // of its own.
  static int before_sending(void* self, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(self);
    const std::string& m = t->request->method;
    const bool idempotent = m == "GET" || m == "HEAD" || m == "PUT" || m == "DELETE" || m == "OPTIONS";
    if (t->sends > 0 && !idempotent && t->answers == t->answers_at_send) {
      t->resend_refused = true;
      return CURL_PREREQFUNC_ABORT;
    }
    ++t->sends;
    t->answers_at_send = t->answers;
    return CURL_PREREQFUNC_OK;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      const auto blank = line.find(' ');
      if (blank == std::string_view::npos || line.substr(blank + 1, 1) != "1") ++t->answers;  // not an interim answer
      t->response.headers.clear();  // a new response (after a redirect or an interim answer)
      t->headers_done = false;
      return n;
    }
    if (line.empty()) {
      t->headers_done = true;
      return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return n;
  }

  // Sets up the easy handle; false with build_error set when the request
  // cannot be sent at all.
  bool prepare() {
    const Request& r = *request;
    url = normalized_url(r.url, &build_error);
    if (!build_error.empty()) return false;
    easy = curl_easy_init();
    if (!easy) {
      build_error = "cannot create a transfer";
      return false;
    }
    curl::prepare_easy(easy);
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.follow_redirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Loopback never goes through a proxy, whatever the environment says.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, no_proxy_list().c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // A request never runs without a time limit.
    long connect_ms = r.connect_timeout.count() > 0 ? static_cast<long>(r.connect_timeout.count())
                                                    : static_cast<long>(kDefaultConnectTimeout.count());
    long total_ms = static_cast<long>(r.time_limit().count());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, total_ms);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::before_sending);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    if (r.body_limit > 0)
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.body_limit));

    const std::string& m = r.method;
    bool sends_body = !r.body.empty() || m == "POST" || m == "PUT" || m == "PATCH";
    if (m == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (sends_body) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
      if (m != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m.c_str());
    } else if (m != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m.c_str());
    }

    for (const auto& [name, value] : r.headers) {
      // A value holding a line break or NUL would end the header early and
      // let the rest stand as headers of their own.
      if (name.empty() || name.find_first_of(":\r\n \t", 0) != std::string::npos ||
          name.find('\0') != std::string::npos || value.find_first_of("\r\n") != std::string::npos ||
          value.find('\0') != std::string::npos) {
        build_error = "invalid HTTP header `" + (name.find_first_of("\r\n") == std::string::npos ? name : "?") + "`";
        return false;
      }
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      header_list = curl_slist_append(header_list, line.c_str());
    }
    // Only what the caller asked for: no form content type, no 100-continue.
    if (sends_body && !has_header(r.headers, "Content-Type")) header_list = curl_slist_append(header_list, "Content-Type:");
    if (!has_header(r.headers, "Expect")) header_list = curl_slist_append(header_list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
    return true;
  }

  // The outcome; a failure before the request ever went out (no connection, no name, no TLS
  // session: the service never saw it) is of kind Unavailable, a request that cannot be built
  // aside.
  Result<Response> finish(CURLcode rc) {
    auto result = outcome(rc);
    const bool built = build_error.empty() && rc != CURLE_URL_MALFORMAT && rc != CURLE_UNSUPPORTED_PROTOCOL;
    if (!result && sends == 0 && built) return fail(ErrorKind::Unavailable, std::move(result.error()).text());
    return result;
  }

  Result<Response> outcome(CURLcode rc) {
    const std::string shown_url = text::quoted_start(url);
    if (!build_error.empty()) return fail(fmt::format("builder error for url ({}): {}", shown_url, build_error));
    std::string detail = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
    if (rc != CURLE_OK) {
      // What a connection of its own would have given: the server closed it without an answer.
      if (resend_refused)
        return fail(fmt::format("error sending request for url ({}): Empty reply from server", shown_url));
      if (over_limit || rc == CURLE_FILESIZE_EXCEEDED)
        return fail(fmt::format("request or response body error for url ({}): response body is larger than {} bytes",
                                shown_url, request->body_limit));
      if (rc == CURLE_OPERATION_TIMEDOUT) {
        if (headers_done) return fail(fmt::format("request or response body error for url ({}): operation timed out", shown_url));
        return fail(fmt::format("error sending request for url ({}): operation timed out", shown_url));
      }
      if (rc == CURLE_COULDNT_CONNECT) {
        long os_errno = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
        if (os_errno != 0)
          return fail(fmt::format("error sending request for url ({}): error trying to connect: tcp connect error: {} (os error {})",
                                  shown_url, std::strerror(static_cast<int>(os_errno)), os_errno));
        return fail(fmt::format("error sending request for url ({}): error trying to connect: {}", shown_url, detail));
      }
      if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY)
        return fail(fmt::format("error sending request for url ({}): error trying to connect: dns error: {}", shown_url, detail));
      if (rc == CURLE_SSL_CONNECT_ERROR || rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CERTPROBLEM ||
          rc == CURLE_SSL_CIPHER || rc == CURLE_SSL_CACERT_BADFILE)
        return fail(fmt::format("error sending request for url ({}): error trying to connect: {}", shown_url, detail));
      if (rc == CURLE_TOO_MANY_REDIRECTS)
        return fail(fmt::format("error following redirect for url ({}): too many redirects", shown_url));
      if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
        return fail(fmt::format("builder error for url ({}): {}", shown_url, detail));
      if (headers_done) return fail(fmt::format("request or response body error for url ({}): {}", shown_url, detail));
      return fail(fmt::format("error sending request for url ({}): {}", shown_url, detail));
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.status = static_cast<int>(status);
    response.reason = std::string(canonical_reason(response.status));
    response.url = effective ? normalized_url(effective) : url;
    return std::move(response);
  }
};

// Runs the transfers on one lane, at most kMaxParallelPerLane at once; the
// result of each in its place. Transfers that could not be prepared already
// hold theirs.
void run_on_lane(std::vector<std::unique_ptr<Transfer>>& transfers, std::vector<std::optional<Result<Response>>>& results) {
  std::string first_origin;
  for (size_t i = 0; i < transfers.size(); ++i)
    if (!results[i]) {
      first_origin = curl::origin_of(transfers[i]->url);
      break;
    }
  if (first_origin.empty()) return;
  curl::LaneLease lane(first_origin);
  CURLM* multi = lane.multi();
  for (size_t i = 0; i < transfers.size(); ++i) {
    if (results[i]) continue;
    if (!multi) {
      results[i] = fail(fmt::format("error sending request for url ({}): cannot create a transfer",
                                    text::quoted_start(transfers[i]->url)));
      continue;
    }
    curl_easy_setopt(transfers[i]->easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(i));
    lane.add(transfers[i]->easy, curl::origin_of(transfers[i]->url));
  }
  if (!multi) return;
  std::vector<bool> added(transfers.size());
  for (size_t i = 0; i < transfers.size(); ++i) added[i] = !results[i];
  // Takes the result of every transfer the multi handle reports as done.
  auto collect_finished = [&] {
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      char* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      size_t i = reinterpret_cast<size_t>(priv);
      results[i] = transfers[i]->finish(msg->data.result);
      lane.finished(msg->easy_handle);
      curl_multi_remove_handle(multi, msg->easy_handle);
      added[i] = false;
    }
  };
  int running = 0;
  do {
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) break;
    collect_finished();
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  } while (running > 0);
  // What finished in the last round; anything the multi handle lost fails below.
  collect_finished();
  for (size_t i = 0; i < transfers.size(); ++i) {
    if (added[i]) curl_multi_remove_handle(multi, transfers[i]->easy);
    if (!results[i]) {
      results[i] = fail(fmt::format("error sending request for url ({}): transfer did not complete",
                                    text::quoted_start(transfers[i]->url)));
    }
  }
}

class CurlClient final : public Client {
 public:
  CurlClient() { global_init(); }

  Result<Response> send(const Request& request) override {
    std::vector<Result<Response>> out = run({&request});
    return std::move(out.front());
  }

  std::vector<Result<Response>> send_all(const std::vector<Request>& requests) override {
    std::vector<const Request*> all;
    all.reserve(requests.size());
    for (const auto& r : requests) all.push_back(&r);
    return run(all);
  }

 private:
  static std::vector<Result<Response>> run(const std::vector<const Request*>& requests) {
    std::vector<std::unique_ptr<Transfer>> transfers;
    std::vector<std::optional<Result<Response>>> results(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
      auto t = std::make_unique<Transfer>();
      t->request = requests[i];
      if (!t->prepare()) results[i] = t->finish(CURLE_OK);
      transfers.push_back(std::move(t));
    }
    run_on_lane(transfers, results);
    std::vector<Result<Response>> out;
    out.reserve(results.size());
    for (auto& r : results) out.push_back(std::move(*r));
    return out;
  }
};

}  // namespace

std::shared_ptr<Client> curl_client() {
  static std::shared_ptr<Client> client = std::make_shared<CurlClient>();
  return client;
}

}  // namespace halvo::http
