#include "shared/rest/paged_reader.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/json/value.h"
#include "testkit/http_server.h"
#include "testkit/paged_listing.h"
#include "testkit/result_matchers.h"

namespace halvo::rest {
namespace {

using halvo::test::Handler;
using halvo::test::HttpServer;
using halvo::test::RecordedRequest;
using halvo::test::Reply;
using halvo::test::ListingRules;
using halvo::test::paged_listing;
using halvo::test::ranges_asked;
using Json = json::Value;

std::vector<std::string> numbered_rows(long total) {
  std::vector<std::string> rows;
  for (long i = 0; i < total; ++i) rows.push_back(fmt::format(R"({{"id":{}}})", i));
  return rows;
}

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

// A JSON array of the rows `from`.. of numbered_rows, `count` of them.
std::string numbered_array(long from, long count) {
  std::string out = "[";
  for (long i = from; i < from + count; ++i) out += fmt::format(R"({}{{"id":{}}})", i > from ? "," : "", i);
  return out + "]";
}

std::expected<PagedRead, PageError> read_all(HttpServer& server, long page_size) {
  RestClient client(server.base_url() + "/rest/v1", "k", http::default_client());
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
    ASSERT_THAT(read, IsOk()) << read.error().text();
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
    EXPECT_THAT(read, HasErrorKind(ErrorKind::InvalidData)) << c.name;
    EXPECT_FALSE(read.error().response) << c.name;
    EXPECT_NE(read.error().text().find("asked for rows 2-3"), std::string::npos) << read.error().text();
    EXPECT_NE(read.error().text().find("Range ignored"), std::string::npos) << read.error().text();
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
  ASSERT_THAT(read, IsOk()) << read.error().text();
  EXPECT_EQ(read->rows_text(), R"([{"id":0},{"id":1}])");
  EXPECT_EQ(server.request_count(), 2u);

  server.on("GET", "/rest/v1/t", 416, "{}");
  auto first = read_all(server, 2);
  ASSERT_FALSE(first) << "416 on the first page is an error";
  EXPECT_TRUE(first.error().failed_status());
  EXPECT_EQ(first.error().response->status, 416);
}

// A service whose row cap lies below the page size answers "0-499/*" to "0-999":
// the next page starts where that range ended, and the list ends only where
// the service marks its end.
TEST(PagedReader, ReadsPastAServiceCapToTheEndTheServiceMarks) {
  using V = std::vector<std::string>;
  struct Case {
    std::string name;
    long total;
    ListingRules rules;
    V ranges;
  } cases[] = {
      {"empty page past the end", 1200, {.cap = 500}, V{"0-999", "500-1499", "1000-1999", "1200-2199"}},
      {"the total named, 206", 1200, {.cap = 500, .names_total = true}, V{"0-999", "500-1499", "1000-1999"}},
      {"416 past the end", 1200, {.cap = 500, .refuses_past_end = true},
       V{"0-999", "500-1499", "1000-1999", "1200-2199"}},
      {"two capped pages make the total", 1000, {.cap = 500, .names_total = true}, V{"0-999", "500-1499"}},
      {"fewer rows than the cap", 3, {.cap = 500}, V{"0-999", "3-1002"}},
  };
  for (const auto& c : cases) {
    HttpServer server;
    server.on("GET", "/rest/v1/t", paged_listing(numbered_rows(c.total), c.rules));
    auto read = read_all(server, 1000);
    ASSERT_TRUE(read) << c.name << ": " << read.error().text();
    const Json rows = Json::parse(read->rows_text());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.total)) << c.name;
    for (long i = 0; i < c.total; ++i) ASSERT_EQ(rows[i]["id"], i) << c.name;
    EXPECT_EQ(read->rows, c.total) << c.name;
    EXPECT_EQ(ranges_asked(server), c.ranges) << c.name;
  }
}

// The first page asks for the total, so a list that page holds whole ends
// with it, and a longer one where the count says; a service that caps its
// pages is still read to its end, and one that does not count as before.
TEST(PagedReader, TheTotalAskedWithTheFirstPageEndsTheRead) {
  using V = std::vector<std::string>;
  struct Case {
    std::string name;
    long total;
    ListingRules rules;
    V ranges;
  } cases[] = {
      {"5 rows", 5, {.counts_when_asked = true}, V{"0-999"}},
      {"no rows", 0, {.counts_when_asked = true}, V{"0-999"}},
      {"a full page", 1000, {.counts_when_asked = true}, V{"0-999"}},
      {"two and a half pages", 2500, {.counts_when_asked = true}, V{"0-999", "1000-1999", "2000-2999"}},
      {"capped at 500", 1200, {.cap = 500, .counts_when_asked = true}, V{"0-999", "500-1499", "1000-1999"}},
      {"a service that does not count", 5, {}, V{"0-999", "5-1004"}},
  };
  for (const auto& c : cases) {
    HttpServer server;
    server.on("GET", "/rest/v1/t", paged_listing(numbered_rows(c.total), c.rules));
    auto read = read_all(server, 1000);
    ASSERT_TRUE(read) << c.name << ": " << read.error().text();
    const Json rows = Json::parse(read->rows_text());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.total)) << c.name;
    for (long i = 0; i < c.total; ++i) ASSERT_EQ(rows[i]["id"], i) << c.name;
    EXPECT_EQ(read->last_status, 200) << c.name;
    EXPECT_EQ(ranges_asked(server), c.ranges) << c.name;
    const auto seen = server.requests();
    for (std::size_t i = 0; i < seen.size(); ++i)
      EXPECT_EQ(seen[i].header("Prefer"), i == 0 ? "count=exact" : "") << c.name << " request " << i;
  }
}

// Whatever else the service answers ends the read with an error, never with
// the rows so far as the whole list.
TEST(PagedReader, AnAnswerOutsideTheDocumentedPagingIsAnError) {
  struct Case {
    std::string name;
    Handler handler;
    std::string error;
  } cases[] = {
      {"the capped page again", paged_listing(numbered_rows(1200), {.cap = 500, .repeats_from = 500}),
       "Paging stopped: asked for rows 500-1499, the service answered rows from 0 (Range ignored)"},
      {"a range that does not match the rows",
       [](const RecordedRequest&, Reply& reply) {
         reply.body = R"([{"id":0},{"id":1}])";
         reply.headers.emplace_back("Content-Range", "0-499/*");
       },
       "Paging stopped: asked for rows 0-999, the service named rows 0-499 and sent 2"},
      {"a total below the rows sent",
       [](const RecordedRequest&, Reply& reply) {
         reply.body = numbered_array(0, 1000);
         reply.headers.emplace_back("Content-Range", "0-999/600");
       },
       "Paging stopped: asked for rows 0-999, the service sent rows 0-999 of a list it named 600 rows long"},
      {"a later page that names a total below its rows",
       [](const RecordedRequest& req, Reply& reply) {
         const long from = std::stol(req.header("Range"));
         reply.body = numbered_array(from, 1000);
         reply.headers.emplace_back("Content-Range", fmt::format("{}-{}/{}", from, from + 999, from == 0 ? 3000 : 1500));
       },
       "Paging stopped: asked for rows 1000-1999, the service sent rows 1000-1999 of a list it named 1500 rows long"},
      {"the same short page again without a range", 
       [](const RecordedRequest& req, Reply& reply) {
         reply.body = R"([{"id":0},{"id":1}])";
         if (req.header("Range") == "0-999") reply.headers.emplace_back("Content-Range", "0-1/*");
       },
       "Paging stopped: asked for rows 2-1001, the service answered the previous page again (Range ignored)"},
  };
  for (const auto& c : cases) {
    HttpServer server;
    server.on("GET", "/rest/v1/t", c.handler);
    auto read = read_all(server, 1000);
    ASSERT_FALSE(read) << c.name;
    EXPECT_THAT(read, HasErrorKind(ErrorKind::InvalidData)) << c.name;
    EXPECT_FALSE(read.error().response) << c.name;
    EXPECT_EQ(read.error().text(), c.error) << c.name;
  }
}

// Pages of the same rows are no repeat when the service names the range it served.
TEST(PagedReader, AlikePagesOfANamedRangeAreRows) {
  std::vector<std::string> rows(1200, R"({"name":"x"})");
  HttpServer server;
  server.on("GET", "/rest/v1/t", paged_listing(rows, {.cap = 500}));
  auto read = read_all(server, 1000);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->rows, 1200);
}

TEST(PagedReader, ALaterPageThatIsNoListKeepsItsAnswer) {
  HttpServer server;
  server.on("GET", "/rest/v1/t", [](const RecordedRequest& req, Reply& reply) {
    if (req.header("Range") == "0-1") {
      reply.body = R"([{"id":0},{"id":1}])";
      return;
    }
    reply.body = R"({"oops":1})";
  });
  auto read = read_all(server, 2);
  ASSERT_FALSE(read);
  EXPECT_THAT(read, HasErrorKind(ErrorKind::InvalidData));
  EXPECT_TRUE(read.error().not_rows());
  ASSERT_TRUE(read.error().response);
  EXPECT_EQ(read.error().response->text(), R"({"oops":1})");
}

// A failure status says its kind, so that a caller tells a listing that is not
// there from one the service refused or could not serve; the answer is kept
// for the caller's text. No answer at all is Unavailable, with no response.
TEST(PagedReader, AFailureStatusSaysItsKindAndKeepsTheAnswer) {
  struct Case {
    int status;
    ErrorKind kind;
    std::string text;
  } cases[] = {
      {404, ErrorKind::NotFound, "404 Not Found"},
      {401, ErrorKind::PermissionDenied, "401 Unauthorized"},
      {400, ErrorKind::InvalidArgument, "400 Bad Request"},
      {500, ErrorKind::Unavailable, "500 Internal Server Error"},
      {503, ErrorKind::Unavailable, "503 Service Unavailable"},
  };
  for (const auto& c : cases) {
    HttpServer server;
    server.on("GET", "/rest/v1/t", c.status, R"({"message":"no"})");
    auto read = read_all(server, 2);
    ASSERT_FALSE(read) << c.status;
    EXPECT_THAT(read, HasErrorKind(c.kind)) << c.status;
    EXPECT_EQ(read.error().text(), c.text);
    ASSERT_TRUE(read.error().failed_status()) << c.status;
    EXPECT_EQ(read.error().response->text(), R"({"message":"no"})");
  }

  RestClient client(HttpServer::refused_base_url() + "/rest/v1", "k", http::default_client());
  auto unreached = read_pages(client, ranged_get(client, "/t"), 2);
  EXPECT_THAT(unreached, HasErrorKind(ErrorKind::Unavailable));
  ASSERT_FALSE(unreached);
  EXPECT_FALSE(unreached.error().response);
  EXPECT_FALSE(unreached.error().text().empty());
}

TEST(PagedReader, ALastOffsetEndsTheReadWithTheRowsSoFar) {
  HttpServer server;
  server.on("GET", "/rest/v1/t", paged_listing(numbered_rows(5000), {.cap = 500}));
  RestClient client(server.base_url() + "/rest/v1", "k", http::default_client());
  auto read = read_pages(client, ranged_get(client, "/t"), PageLimits{.page_size = 1000, .last_offset = 1000});
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->rows, 1500);
  EXPECT_EQ(ranges_asked(server), (std::vector<std::string>{"0-999", "500-1499", "1000-1999"}));
}

// Once the first page names the total, the pages after it are asked together, at most
// `at_once` of them: the server holds its answers until that many are in (on code that asks
// one page after another the hold runs out instead). Each page asks for its own range, and
// the rows come in the list's order whatever order the answers come in; a page that holds
// fewer rows than the others leaves the pages planned after it unread, and they are asked
// again from where it ended.
TEST(PagedReader, ThePagesAfterTheFirstAreAskedTogetherAndTakenInOrder) {
  using V = std::vector<std::string>;
  struct Case {
    std::string name;
    long total;
    long cap;            // rows one answer holds
    long short_at = -1;  // the answer from this row holds half the cap
    long at_once = PageLimits{}.at_once;
    int held;  // requests under way together after the first
    V ranges;
  } cases[] = {
      {"five pages", 5000, 1000, -1, 16, 4, V{"0-999", "1000-1999", "2000-2999", "3000-3999", "4000-4999"}},
      {"behind a cap of 500", 2200, 500, -1, 16, 4, V{"0-999", "500-1499", "1000-1999", "1500-2499", "2000-2999"}},
      {"two at once", 5000, 1000, -1, 2, 2, V{"0-999", "1000-1999", "2000-2999", "3000-3999", "4000-4999"}},
      {"a short page between", 5000, 1000, 2000, 16, 4,
       V{"0-999", "1000-1999", "2000-2999", "2500-3499", "3000-3999", "3500-4499", "4000-4999", "4500-5499"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.on("GET", "/rest/v1/t", [&](const RecordedRequest& req, Reply& reply) {
      const long from = std::stol(req.header("Range"));
      if (from == 0) server.hold_until(c.held);  // armed by the first page, before its answer
      long rows = std::min(from == c.short_at ? c.cap / 2 : c.cap, c.total - from);
      reply.body = numbered_array(from, rows);
      reply.headers.emplace_back("Content-Range", fmt::format("{}-{}/{}", from, from + rows - 1, c.total));
      // The earlier pages answer later, so the answers come out of order.
      reply.delay = std::chrono::milliseconds(std::max(0L, 5 - from / 1000));
    });
    RestClient client(server.base_url() + "/rest/v1", "k", http::default_client());
    auto read = read_pages(client, ranged_get(client, "/t"), PageLimits{.page_size = 1000, .at_once = c.at_once});
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_TRUE(server.hold_reached());
    EXPECT_LE(server.max_in_flight(), c.at_once);
    EXPECT_EQ(ranges_asked(server), c.ranges);
    const Json rows = Json::parse(read->rows_text());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.total));
    for (long i = 0; i < c.total; ++i) ASSERT_EQ(rows[i]["id"], i);
    EXPECT_EQ(read->rows, c.total);
  }
}

void busy(Reply& reply) {
  reply.status = 503;
  reply.body = R"({"message":"busy"})";
}

// A page that fails among pages asked together fails the read as it would have one page
// after another: the first failure in the list's order, with the service's answer, whatever
// the pages after it answered.
TEST(PagedReader, AFailedPageAmongThoseAskedTogetherFailsTheRead) {
  struct Case {
    std::string name;
    std::function<void(long from, Reply&)> fault;  // for the pages from 2000 on
    ErrorKind kind;
    std::string text;
  } cases[] = {
      {"503 from 2000",
       [](long from, Reply& reply) {
         if (from == 2000) busy(reply);
       },
       ErrorKind::Unavailable, "503 Service Unavailable"},
      {"404 from 3000 after 503 from 2000",
       [](long from, Reply& reply) {
         if (from == 2000) busy(reply);
         if (from == 3000) {
           reply.status = 404;
           reply.body = R"({"message":"gone"})";
         }
       },
       ErrorKind::Unavailable, "503 Service Unavailable"},
      {"no rows from 2000",
       [](long from, Reply& reply) {
         if (from == 2000) reply.body = R"({"message":"busy"})";
       },
       ErrorKind::InvalidData, "expected an array of rows, got map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    server.on("GET", "/rest/v1/t", [&](const RecordedRequest& req, Reply& reply) {
      const long from = std::stol(req.header("Range"));
      if (from == 0) server.hold_until(4);
      reply.body = numbered_array(from, 1000);
      reply.headers.emplace_back("Content-Range", fmt::format("{}-{}/5000", from, from + 999));
      c.fault(from, reply);
    });
    auto read = read_all(server, 1000);
    ASSERT_FALSE(read);
    EXPECT_TRUE(server.hold_reached());
    EXPECT_THAT(read, HasErrorKind(c.kind));
    EXPECT_EQ(read.error().text(), c.text);
    ASSERT_TRUE(read.error().response);
    EXPECT_EQ(read.error().response->text(), R"({"message":"busy"})");
  }
}

}  // namespace
}  // namespace halvo::rest
