#include "platform/http/http.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/env/env.h"
#include "platform/http/fake_client.h"
#include "support/json/value.h"
#include "support/sync/mutex.h"
#include "testkit/http_server.h"
#include "testkit/result_matchers.h"

namespace halvo::http {
namespace {

using namespace std::chrono_literals;

struct CharsetCase {
  std::string body, type, text;
};
const CharsetCase kCharsetCases[] = {
    {"caf\xC3\xA9", "text/plain; charset=utf-8", "caf\xC3\xA9"},
    {"caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
    {"caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
    {"\x80 5", "text/plain;charset=\"windows-1252\"", "\xE2\x82\xAC 5"},
    {"bad \xFF end", "text/plain", "bad \xEF\xBF\xBD end"},
    {"caf\xC3\xA9", "text/plain; charset=no-such-charset", "caf\xC3\xA9"},
    {"\xEF\xBB\xBF[\"caf\xC3\xA9\"]", "application/json; charset=UTF-8", "[\"caf\xC3\xA9\"]"},
};

// A loopback server with the routes these tests need.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("status body", "text/plain");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/status/200"); });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { echo(req, res); });
    server_.Put("/echo", [](const httplib::Request& req, httplib::Response& res) { echo(req, res); });
    server_.Delete("/echo", [](const httplib::Request& req, httplib::Response& res) { echo(req, res); });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      sync::Lock lock(mutex_);
      while (!released_) cv_.wait(lock);
      res.set_content("late", "text/plain");
    });
    server_.Get(R"(/big/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      size_t total = std::stoul(req.matches[1]);
      res.set_chunked_content_provider("application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
        if (offset >= total) {
          sink.done();
          return true;
        }
        std::string chunk(std::min<size_t>(4096, total - offset), 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const auto& c = kCharsetCases[std::stoul(req.matches[1])];
      res.set_content(c.body, c.type);
    });
    server_.Get(R"(/gather/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      // Answers only when `expected_` requests are in at once: proves they run in parallel.
      const auto until = std::chrono::steady_clock::now() + 10s;
      sync::Lock lock(mutex_);
      ++arrived_;
      cv_.notify_all();
      while (arrived_ < expected_)
        if (cv_.wait_until(lock, until) == std::cv_status::timeout) break;
      const bool all = arrived_ >= expected_;
      res.set_content(std::string(all ? "together " : "alone ") + req.matches[1].str(), "text/plain");
    });
    // One request a connection: this server would wait out a kept
    // connection's idle time when it stops (and it sends a body with 204).
    // Kept connections are shown in curl_connections_test.cpp.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~LoopbackServer() {
    release();
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void release() {
    sync::Lock lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  void expect_together(int n) {
    sync::Lock lock(mutex_);
    expected_ = n;
    arrived_ = 0;
  }

 private:
  static void echo(const httplib::Request& req, httplib::Response& res) {
    json::Value j{{"method", req.method},
                  {"body", req.body},
                  {"content_type", req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "<none>"},
                  {"expect", req.has_header("Expect")},
                  {"auth", req.get_header_value("Authorization")},
                  {"custom", req.get_header_value("X-Custom")}};
    res.set_header("X-Reply", "yes");
    res.set_content(j.dump(), "application/json");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  sync::Mutex mutex_;
  sync::CondVar cv_;
  bool released_ HALVO_GUARDED_BY(mutex_) = false;
  int expected_ HALVO_GUARDED_BY(mutex_) = 0, arrived_ HALVO_GUARDED_BY(mutex_) = 0;
};

TEST(HttpStatusTest, ReasonPhrases) {
  const std::pair<int, const char*> cases[] = {
      {200, "200 OK"},
      {201, "201 Created"},
      {203, "203 Non Authoritative Information"},
      {207, "207 Multi-Status"},
      {404, "404 Not Found"},
      {409, "409 Conflict"},
      {418, "418 I'm a teapot"},
      {422, "422 Unprocessable Entity"},
      {429, "429 Too Many Requests"},
      {500, "500 Internal Server Error"},
      {505, "505 HTTP Version Not Supported"},
      {299, "299 <unknown status code>"},
      {425, "425 <unknown status code>"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
}

TEST(HttpClientTest, StatusesReasonsAndRedirects) {
  LoopbackServer server;
  auto client = curl_client();
  for (int code : {200, 204, 404, 409, 418, 503, 299}) {
    auto r = client->send(Request::get(server.url("/status/" + std::to_string(code))));
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(r->status, code);
    EXPECT_EQ(r->reason, canonical_reason(code));
    EXPECT_EQ(r->success(), code >= 200 && code < 300);
  }
  auto redirected = client->send(Request::get(server.url("/redirect")));
  ASSERT_THAT(redirected, IsOk());
  EXPECT_EQ(redirected->status, 200);
  EXPECT_EQ(redirected->url, server.url("/status/200"));
  EXPECT_EQ(redirected->header("content-type"), "text/plain");
}

TEST(HttpClientTest, MethodsHeadersAndBodiesAsGiven) {
  LoopbackServer server;
  auto client = curl_client();
  auto post = client->send(Request::post(server.url("/echo"), R"({"a":1})").bearer("tok").header("X-Custom", "c"));
  ASSERT_THAT(post, IsOk());
  auto j = json::Value::parse(post->body);
  EXPECT_EQ(j["method"], "POST");
  EXPECT_EQ(j["body"], R"({"a":1})");
  EXPECT_EQ(j["content_type"], "application/json");
  EXPECT_EQ(j["auth"], "Bearer tok");
  EXPECT_EQ(j["custom"], "c");
  EXPECT_EQ(j["expect"], false);
  EXPECT_EQ(post->header("X-REPLY"), "yes");

  Request put;
  put.method = "PUT";
  put.url = server.url("/echo");
  put.body = std::string(2 * 1024 * 1024, 'b');  // large enough for curl to want 100-continue
  auto r = client->send(put);
  ASSERT_THAT(r, IsOk());
  j = json::Value::parse(r->body);
  EXPECT_EQ(j["method"], "PUT");
  EXPECT_EQ(j["body"].get<std::string>().size(), put.body.size());
  EXPECT_EQ(j["content_type"], "<none>");  // nothing added that the caller did not ask for
  EXPECT_EQ(j["expect"], false);

  Request del;
  del.method = "DELETE";
  del.url = server.url("/echo");
  r = client->send(del);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(json::Value::parse(r->body)["method"], "DELETE");
}

TEST(HttpClientTest, StalledServerEndsInATimeoutError) {
  LoopbackServer server;
  Request req = Request::get(server.url("/stall"));
  req.timeout = 300ms;
  auto r = curl_client()->send(req);
  server.release();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "error sending request for url (" + server.url("/stall") + "): operation timed out");
}

TEST(HttpClientTest, TransportAndBuilderErrors) {
  int port = test::HttpServer::closed_port();
  std::string url = "http://127.0.0.1:" + std::to_string(port);
  auto r = curl_client()->send(Request::get(url));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(), "error sending request for url (" + url +
                           "/): error trying to connect: tcp connect error: Connection refused (os error 111)");

  for (std::string bad : {"not a url", "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
    auto b = curl_client()->send(Request::get(bad));
    ASSERT_FALSE(b.has_value()) << bad;
    EXPECT_THAT(b, HasError(::testing::StartsWith("builder error for url (")));
  }
}

// Whether a failure came before the request went out, so that the service never saw it: a
// pacer counts only the requests that reached the service.
TEST(HttpClientTest, FailuresBeforeTheRequestWentOutAreUnavailable) {
  test::HttpServer server;
  server.on("GET", "/drop", [](const test::RecordedRequest&, test::Reply& reply) { reply.drop_connection = true; });
  server.on("GET", "/busy", 503, "{}");
  const std::string refused = test::HttpServer::refused_base_url() + "/x";
  const std::vector<Request> requests{Request::get(refused), Request::get(server.base_url() + "/drop"),
                                      Request::get(server.base_url() + "/busy")};
  auto check = [&](const std::vector<Result<Response>>& results, const char* road) {
    SCOPED_TRACE(road);
    ASSERT_EQ(results.size(), 3u);
    ASSERT_FALSE(results[0]);
    EXPECT_EQ(results[0].error().kind(), ErrorKind::Unavailable) << results[0].error();
    ASSERT_FALSE(results[1]);  // it went out, and the server closed the connection unanswered
    EXPECT_NE(results[1].error().kind(), ErrorKind::Unavailable) << results[1].error();
    ASSERT_THAT(results[2], IsOk());
    EXPECT_EQ(results[2]->status, 503);
  };
  std::vector<Result<Response>> one_by_one;
  for (const auto& r : requests) one_by_one.push_back(curl_client()->send(r));
  check(one_by_one, "send");
  check(curl_client()->send_all(requests), "send_all");
  // A request that cannot be built is refused as such, not as a service out of reach.
  auto bad = curl_client()->send(Request::get("not a url"));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().kind(), ErrorKind::Unavailable) << bad.error();
}

TEST(HttpClientTest, BodiesAreCapped) {
  LoopbackServer server;
  for (std::string path : {"/big/5000", "/chunked/50000"}) {
    Request req = Request::get(server.url(path));
    req.body_limit = 1000;
    auto r = curl_client()->send(req);
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_EQ(r.error().text(), "request or response body error for url (" + server.url(path) +
                             "): response body is larger than 1000 bytes");
  }
  Request fits = Request::get(server.url("/chunked/50000"));
  fits.body_limit = 50000;
  auto r = curl_client()->send(fits);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->body.size(), 50000u);
  EXPECT_EQ(Request{}.body_limit, 64u * 1024 * 1024);
}

TEST(HttpClientTest, TextIsDecodedByTheCharsetOfTheContentType) {
  LoopbackServer server;
  for (size_t i = 0; i < std::size(kCharsetCases); ++i) {
    const auto& c = kCharsetCases[i];
    auto r = curl_client()->send(Request::get(server.url("/bytes/" + std::to_string(i))));
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(r->body, c.body) << c.type;
    EXPECT_EQ(r->text(), c.text) << c.type;
    // The view gives the same text, and is the body itself where that already is the text.
    std::string scratch;
    const std::string_view view = r->text_view(scratch);
    EXPECT_EQ(view, c.text) << c.type;
    EXPECT_EQ(view.data() == r->body.data(), i < 2) << c.type;
  }
  EXPECT_EQ(charset_of("text/html; Charset = \"UTF-8\" ; x=y"), "utf-8");
  EXPECT_EQ(charset_of("text/html"), "");
}

TEST(HttpClientTest, SendAllRunsRequestsTogetherAndKeepsTheirOrder) {
  LoopbackServer server;
  constexpr int kParallel = 6;
  server.expect_together(kParallel);
  std::vector<Request> requests;
  for (int i = 0; i < kParallel; ++i) requests.push_back(Request::get(server.url("/gather/" + std::to_string(i))));
  requests.insert(requests.begin() + 2, Request::get(test::HttpServer::refused_base_url() + "/x"));
  auto results = curl_client()->send_all(requests);
  ASSERT_EQ(results.size(), requests.size());
  int n = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    if (i == 2) {
      ASSERT_FALSE(results[i].has_value());
      EXPECT_NE(results[i].error().text().find("Connection refused"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(results[i].has_value()) << results[i].error();
    EXPECT_EQ(results[i]->body, "together " + std::to_string(n++));
  }
}

TEST(HttpClientTest, HeaderValuesWithLineBreaksAreRefusedBeforeSending) {
  test::HttpServer server;
  for (std::string value : {std::string("tok\r\nX-Injected: 1"), std::string("tok\n"), std::string("a\0b", 3)}) {
    auto r = curl_client()->send(Request::get(server.base_url() + "/x").header("Authorization", value));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "builder error for url (" + server.base_url() + "/x): invalid HTTP header `Authorization`");
    EXPECT_EQ(r.error().text().find("tok"), std::string::npos);
  }
  EXPECT_FALSE(curl_client()->send(Request::get(server.base_url() + "/x").header("a b", "v")));
  EXPECT_EQ(server.request_count(), 0u);
  ASSERT_TRUE(curl_client()->send(Request::get(server.base_url() + "/x").header("Authorization", "")));
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(HttpClientTest, SensitiveHeadersAreMasked) {
  Request r = Request::get("https://example.invalid/x").bearer("s3cret");
  r.header("apikey", "k").header("Accept", "application/json").header("sign", "abc").header("client_id", "id");
  std::string d = r.describe();
  EXPECT_EQ(d.find("s3cret"), std::string::npos);
  EXPECT_EQ(d.find("abc"), std::string::npos);
  EXPECT_NE(d.find("Accept: application/json"), std::string::npos);
  EXPECT_NE(d.find("Authorization: ***"), std::string::npos);
}

TEST(HttpClientTest, DefaultClientCanBeReplaced) {
  auto fake = std::make_shared<FakeClient>([](const Request& r) { return FakeClient::reply(201, r.url); });
  set_default_client(fake);
  auto r = send(Request::get("https://api.example.invalid/x"));
  auto all = send_all({Request::get("a"), Request::get("b")});
  set_default_client(nullptr);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->status_text(), "201 Created");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->body, "b");
  EXPECT_EQ(fake->requests().size(), 3u);
  EXPECT_EQ(default_client(), curl_client());
}

}  // namespace
}  // namespace halvo::http
