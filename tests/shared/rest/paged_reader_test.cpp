#include "shared/rest/paged_reader.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/json/value.h"
#include "testkit/http_server.h"

namespace halvo::rest {
namespace {

using halvo::test::HttpServer;
using halvo::test::RecordedRequest;
using halvo::test::Reply;
using Json = json::Value;

// A listing of `total` rows that serves the Range asked for, capped at `cap`
// rows an answer; with `total_in_header` its Content-Range names the total.
void serve(HttpServer& server, long total, long cap, bool total_in_header) {
  server.on("GET", "/rest/v1/t", [=](const RecordedRequest& req, Reply& reply) {
    const std::string range = req.header("Range");
    long from = std::stol(range.substr(0, range.find('-')));
    long to = std::min({std::stol(range.substr(range.find('-') + 1)), from + cap - 1, total - 1});
    Json rows = Json::array();
    for (long i = from; i <= to; ++i) rows.push_back({{"id", i}});
    reply.body = rows.dump();
    const std::string span = rows.empty() ? "*" : fmt::format("{}-{}", from, to);
    reply.headers.emplace_back("Content-Range", span + "/" + (total_in_header ? std::to_string(total) : "*"));
  });
}

std::expected<PagedRead, PageError> read_all(HttpServer& server, long page_size) {
  RestClient client(server.base_url() + "/rest/v1", "k");
  return read_pages(
      client,
      [&](long first, long last) {
        auto r = client.get("/t");
        r.header("Range", fmt::format("{}-{}", first, last));
        return r;
      },
      page_size);
}

TEST(PagedReader, StopsAtTheTotalAShortPageOrTheEnd) {
  struct Case {
    long total;
    bool total_in_header;
    std::size_t requests;
  } cases[] = {
      {5, true, 3},   // 2 + 2 + 1
      {4, true, 2},   // the total says the second page was the last
      {4, false, 3},  // without it, one more request finds nothing
      {0, true, 1},
  };
  for (const auto& c : cases) {
    HttpServer server;
    serve(server, c.total, 100, c.total_in_header);
    auto read = read_all(server, 2);
    ASSERT_THAT(read, IsOk()) << read.error().text;
    EXPECT_EQ(server.request_count(), c.requests) << c.total;
    const Json rows = Json::parse(read->rows_text());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.total));
    for (long i = 0; i < c.total; ++i) EXPECT_EQ(rows[i]["id"], i);
  }
}

TEST(PagedReader, ServiceThatIgnoresRangeEndsWithAnError) {
  struct Case {
    std::string name;
    std::string content_range;  // of every answer; "" for none
  } cases[] = {{"same page, no Content-Range", ""}, {"same page, Content-Range from 0", "0-1/*"}};
  for (const auto& c : cases) {
    HttpServer server;
    server.on("GET", "/rest/v1/t", [&](const RecordedRequest&, Reply& reply) {
      reply.body = R"([{"id":0},{"id":1}])";
      if (!c.content_range.empty()) reply.headers.emplace_back("Content-Range", c.content_range);
    });
    auto read = read_all(server, 2);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().kind, PageError::Kind::no_progress) << c.name;
    EXPECT_NE(read.error().text.find("asked for rows 2-3"), std::string::npos) << read.error().text;
    EXPECT_NE(read.error().text.find("Range ignored"), std::string::npos) << read.error().text;
    EXPECT_EQ(server.request_count(), 2u) << c.name;
  }
}

TEST(PagedReader, RangeNotSatisfiablePastTheFirstPageEndsTheRead) {
  HttpServer server;
  server.on("GET", "/rest/v1/t", [](const RecordedRequest& req, Reply& reply) {
    if (req.header("Range") != "0-1") {
      reply.status = 416;
      return;
    }
    reply.body = R"([{"id":0},{"id":1}])";
  });
  auto read = read_all(server, 2);
  ASSERT_THAT(read, IsOk()) << read.error().text;
  EXPECT_EQ(read->rows_text(), R"([{"id":0},{"id":1}])");
  EXPECT_EQ(server.request_count(), 2u);

  server.on("GET", "/rest/v1/t", 416, "{}");
  auto first = read_all(server, 2);
  ASSERT_FALSE(first) << "416 on the first page is an error";
  EXPECT_EQ(first.error().kind, PageError::Kind::status);
  EXPECT_EQ(first.error().response->status, 416);
}

}  // namespace
}  // namespace halvo::rest
