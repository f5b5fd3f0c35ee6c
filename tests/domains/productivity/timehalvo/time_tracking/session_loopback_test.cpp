// The session commands against loopback services that misbehave the way a hosted one can.
#include <gmock/gmock.h>

#include <algorithm>

#include <fmt/format.h>

#include "domains/logging/log.h"
#include "platform/http/fake_client.h"
#include "platform/store/store.h"
#include "session_fixture.h"
#include "testkit/event_recorder.h"
#include "testkit/http_server.h"
#include "testkit/paged_listing.h"
#include "testkit/result_matchers.h"

namespace halvo::time_tracking::test {
namespace {

using Json = json::Value;
using halvo::test::HttpServer;
using halvo::test::RecordedRequest;
using halvo::test::Reply;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The `log-event` entries of module "timehalvo" as "file|level|message".
class LogTap {
 public:
  // Turns the recorded payloads into comparable text, in the order recorded. Parsing runs without
  // exceptions, so a payload that is not valid JSON yields a non-object and is skipped like an
  // entry of another module.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& payload : recorder_.payloads()) {
      auto entry = Json::parse(payload, nullptr, false);
      if (!entry.is_object() || entry["scope"]["module"] != "timehalvo") continue;
      out.push_back(entry["scope"]["file"].get<std::string>() + "|" + entry["level"].get<std::string>() + "|" +
                    entry["message"].get<std::string>());
    }
    return out;
  }

 private:
  // Bound to the lifetime of the tap, so a test declares its LogTap right before the calls whose
  // log lines it compares.
  halvo::test::EventRecorder recorder_{"log-event"};
};

// Adds a real HTTP server on loopback to the bound commands and points the stored Supabase
// settings at it. The usual order in a test is use(), then the routes, then invoke(), then a look
// at the recorded requests.
class LoopbackSessions : public SessionCommands {
 protected:
  // gtest calls this static hook once, ahead of the first test of the suite, so logging is started
  // a single time and not again for each test.
  static void SetUpTestSuite() {
    log::start_logging();
    log::set_window_ready();
  }

  // Writes the settings through the same store file the commands take their address and key from.
  // A failed ASSERT leaves only this helper, not the calling test, and needs the void return type.
  void use(const std::string& url, const std::string& key = "k") {
    auto s = store::Store::open("halvo_supabase_store.json");
    ASSERT_THAT(s, IsOk());
    (*s)->set("SUPABASE_URL", url);
    (*s)->set("SUPABASE_KEY", key);
  }

  // Single letters are enough here because start_tracking passes the times on as text. manual_args
  // needs a real timestamp and a number, since an end time has to be calculated from them.
  const Json start_args = {{"id", "i"}, {"workspace", "w"}, {"aspect", "a"}, {"startTime", "s"}, {"createdAt", "c"}};
  const Json manual_args = {
      {"workspace", "w"}, {"aspect", "a"}, {"startTime", "2024-05-01T09:00:00Z"}, {"durationMinutes", 5}};
  // gtest builds a new fixture object for each test, so routes, planned failures and request
  // counts do not carry over from one test to the next.
  HttpServer server_;
};

// A service that caps every answer at 1000 rows and serves the Range asked for.
void serve_capped(HttpServer& server, int total) {
  // The total is captured by value because the handler runs long after this function has returned.
  server.on("GET", "/rest/v1/timehalvo", [total](const RecordedRequest& req, Reply& reply) {
    long from = 0, to = total - 1;
    if (const std::string range = req.header("Range"); !range.empty()) {
      // Splits a bare range such as "1000-1999" at the dash into first and last row, both
      // inclusive.
      from = std::stol(range.substr(0, range.find('-')));
      to = std::stol(range.substr(range.find('-') + 1));
    }
    // The last row is the smallest of three limits: the one asked for, the cap and the end of the
    // table. With 2500 rows, 2000-2999 gives 2000 to 2499, while 2500-3499 gives a last row below
    // the first, so the loop adds nothing and the answer is an empty array.
    to = std::min<long>({to, from + 999, total - 1});
    Json rows = Json::array();
    // The accented letter puts non-ASCII text into every row, so the pages are also joined with
    // multi-byte characters in them.
    for (long i = from; i <= to; ++i) rows.push_back({{"id", std::to_string(i)}, {"notes", "\u00e9"}});
    reply.body = rows.dump();
  });
}

TEST_F(LoopbackSessions, ListingIsNotCutByTheServicesRowCap) {
  use(server_.base_url());
  serve_capped(server_, 2500);
  auto r = commands_.invoke("fetch_tracking_sessions");
  ASSERT_THAT(r, IsOk());
  // Parsed twice because the command answers with a JSON string whose text is itself the JSON
  // array.
  const Json rows = Json::parse(Json::parse(*r).get<std::string>());
  ASSERT_EQ(rows.size(), 2500u);
  // Comparing each id with its position catches a row lost, doubled or moved where two pages meet,
  // which the count alone could miss.
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(rows[i]["id"], std::to_string(i));
  EXPECT_EQ(server_.request_count(), 4u);  // the short third page is no end: the empty fourth is

  // Exactly one full page: one more request finds nothing.
  server_.clear_requests();
  serve_capped(server_, 1000);
  r = commands_.invoke("fetch_tracking_sessions");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(Json::parse(Json::parse(*r).get<std::string>()).size(), 1000u);
  EXPECT_EQ(server_.request_count(), 2u);
}

// A service whose row cap lies below the page size: every row is read, in order.
TEST_F(LoopbackSessions, ListingIsReadWholeBehindACapBelowThePageSize) {
  use(server_.base_url());
  std::vector<std::string> rows;
  for (long i = 0; i < halvo::test::kCappedRows; ++i) rows.push_back(fmt::format(R"({{"id":"{}"}})", i));
  // Each case brings its own paging rules and the number of requests they should cost; the rows
  // stay the same.
  for (const auto& c : halvo::test::capped_listings()) {
    server_.clear_requests();
    server_.on("GET", "/rest/v1/timehalvo", halvo::test::paged_listing(rows, c.rules));
    auto r = commands_.invoke("fetch_tracking_sessions");
    ASSERT_THAT(r, IsOk()) << c.name;
    const Json got = Json::parse(Json::parse(*r).get<std::string>());
    ASSERT_EQ(got.size(), rows.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(got[i]["id"], std::to_string(i)) << c.name;
    EXPECT_EQ(server_.request_count(), c.requests) << c.name;
  }
  // The capped page answered again is no end of the list.
  server_.on("GET", "/rest/v1/timehalvo", halvo::test::paged_listing(rows, {.cap = 500, .repeats_from = 500}));
  // The first request gets 500 rows, so the next one starts at 500, not at 1000, and asks for a
  // full page up to 1499. The service answers from row 0 again, and the error names both
  // positions.
  EXPECT_EQ(commands_.error("fetch_tracking_sessions"),
            "Paging stopped: asked for rows 500-1499, the service answered rows from 0 (Range ignored)");
}

TEST_F(LoopbackSessions, ListingFromAServiceThatIgnoresRangeEndsWithAnError) {
  use(server_.base_url());
  // The handler never looks at the request, so each answer is the same full page and an empty one,
  // the normal end of paging, would never come.
  server_.on("GET", "/rest/v1/timehalvo", [](const RecordedRequest&, Reply& reply) {
    Json rows = Json::array();
    for (int i = 0; i < 1000; ++i) rows.push_back({{"id", std::to_string(i)}});
    reply.body = rows.dump();
  });
  auto r = commands_.invoke("fetch_tracking_sessions");
  ASSERT_FALSE(r) << "pages forever";
  EXPECT_EQ(r.error().text(),
            "Paging stopped: asked for rows 1000-1999, the service answered the previous page again (Range ignored)");
  // Two requests suffice: the second answer equals the first, and paging stops there.
  EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(LoopbackSessions, ListingFailuresAreErrorsNotAnEmptyList) {
  use(server_.base_url());
  server_.on("GET", "/rest/v1/timehalvo", halvo::test::paged_listing({R"({"id":"1"})", R"({"id":"2"})"}));
  // With times = 1 the failure hits one request only, after which the route above answers again. A
  // body cut short must surface as an error, not as a shorter list.
  server_.fail({.path = "/rest/v1/timehalvo", .truncate_body = true, .times = 1});
  auto broken = commands_.invoke("fetch_tracking_sessions");
  ASSERT_FALSE(broken) << *broken;
  EXPECT_THAT(broken, HasError(HasSubstr("/rest/v1/timehalvo")));

  // 599 has no standard reason phrase, so the text carries a placeholder where the 401 below shows
  // "Unauthorized". The body follows unchanged in both.
  server_.fail({.path = "/rest/v1/timehalvo", .status = 599, .body = "B", .times = 1});
  EXPECT_EQ(commands_.error("fetch_tracking_sessions"), "Supabase error 599 <unknown status code>: B");
  server_.fail({.path = "/rest/v1/timehalvo", .status = 401, .body = R"({"message":"no"})", .times = 1});
  EXPECT_EQ(commands_.error("fetch_tracking_sessions"), R"(Supabase error 401 Unauthorized: {"message":"no"})");

  // Any 2xx answer is the list; one that is no list at all is handed on as it came.
  server_.fail({.path = "/rest/v1/timehalvo", .status = 206, .times = 1});
  // The planned failure replaces only the status, so the two rows still come from the route.
  // Wrapping the text in Json and dumping it builds the quoted, escaped string the command
  // returns.
  EXPECT_EQ(commands_.ok("fetch_tracking_sessions"), Json(R"([{"id":"1"},{"id":"2"}])").dump());
  server_.on("GET", "/rest/v1/timehalvo", 200, "<html>busy</html>", "text/html");
  EXPECT_EQ(commands_.ok("fetch_tracking_sessions"), "\"<html>busy</html>\"");
}

TEST_F(LoopbackSessions, LookupNamesNumericRowsByTheirTextAndOthersNotAtAll) {
  use(server_.base_url());
  // The PATCH reply names row 42 in every case. The event for "a b/c" further down therefore shows
  // that the id is taken from the lookup, not from this reply.
  server_.on("PATCH", "/rest/v1/timehalvo", 200, R"([{"id":42}])");
  const struct {
    const char* lookup;
    const char* patch_query;  // null: no PATCH
    // Compared as a prefix, because the parse failure goes on with details after the colon.
    const char* answer;
  } cases[] = {
      {R"([{"id":42}])", "id=eq.42", "Session updated successfully"},
      {R"([{"id":"a b/c"}])", "id=eq.a+b%2Fc", "Session updated successfully"},
      {R"([{"id":null}])", nullptr, "No active session found"},
      {R"([{"other":1}])", nullptr, "No active session found"},
      {R"([])", nullptr, "No active session found"},
      {R"({"id":"1"})", nullptr, "No active session found"},
      {"not json", nullptr, "Failed to parse response: "},
  };
  for (const auto& c : cases) {
    server_.clear_requests();
    server_.on("GET", "/rest/v1/timehalvo", 200, c.lookup);
    auto r = commands_.invoke("update_tracking_session", {{"endTime", "e"}});
    // Success text and error text are folded into one string, so the table pins the wording but
    // not which of the two ways it came back.
    const std::string got = r ? Json::parse(*r).get<std::string>() : r.error().text();
    EXPECT_TRUE(got.starts_with(c.answer)) << c.lookup << " -> " << got;
    auto patches = server_.requests();
    // Drops the lookup GET, leaving just the updates to count.
    std::erase_if(patches, [](const auto& q) { return q.method != "PATCH"; });
    if (c.patch_query) {
      ASSERT_EQ(patches.size(), 1u) << c.lookup;
      // The raw query is checked before any decoding: a blank in the id is sent as a plus sign and
      // a slash as %2F.
      EXPECT_EQ(patches[0].raw_query, c.patch_query);
    } else {
      EXPECT_TRUE(patches.empty()) << c.lookup;
    }
  }
  // Only the two cases that reached a PATCH publish an event. The numeric id 42 arrives as the
  // JSON string "42", like any text id.
  EXPECT_EQ(stopped_.payloads(), (std::vector<std::string>{"\"42\"", "\"a b/c\""}));
  EXPECT_EQ(leds_->calls, 2);

  // An explicit empty id is the caller's: sent as "eq." alone.
  server_.clear_requests();
  ASSERT_TRUE(commands_.invoke("update_tracking_session", {{"id", ""}, {"endTime", "e"}}));
  // One request means that a given id skips the lookup and goes straight to the PATCH.
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.requests()[0].raw_query, "id=eq.");
  EXPECT_EQ(stopped_.payloads().back(), "\"\"");
}

TEST_F(LoopbackSessions, UnreachableServiceGivesTheClientsText) {
  const std::string refused = HttpServer::refused_base_url();
  use(refused);
  // Stops before the query string, so the same prefix fits the plain inserts and the requests that
  // append filters.
  const std::string prefix = "error sending request for url (" + refused + "/rest/v1/timehalvo";
  auto started = commands_.invoke("start_tracking", start_args);
  EXPECT_THAT(started, HasError(StartsWith("Failed to insert session: " + prefix)));
  auto manual = commands_.invoke("insert_tracking_session", manual_args);
  // The manual insert adds "Request failed: " inside the wrapper, start_tracking does not, and the
  // update and the listing below return the client's text bare.
  EXPECT_THAT(manual, HasError(StartsWith("Failed to insert session: Request failed: " + prefix)));
  // No id is given, so the lookup is what fails here and the stop event must not be published.
  auto stop = commands_.invoke("update_tracking_session", {{"endTime", "e"}});
  EXPECT_THAT(stop, HasError(StartsWith(prefix)));
  auto list = commands_.invoke("fetch_tracking_sessions");
  EXPECT_THAT(list, HasError(StartsWith(prefix)));
  EXPECT_TRUE(stopped_.payloads().empty());
}

TEST_F(LoopbackSessions, EmptyKeyAndSlashEndedBaseAreSentAsStoredAndLogged) {
  use(server_.base_url() + "/", "");
  server_.on("POST", "//rest/v1/timehalvo", 201, "");
  LogTap logs;
  ASSERT_TRUE(commands_.invoke("start_tracking", start_args));
  ASSERT_EQ(server_.request_count(), 1u);
  const auto req = server_.requests()[0];
  // The stored base ends in a slash and the path starts with one; both are kept, hence the double
  // slash in the route, the request and the log.
  EXPECT_EQ(req.path, "//rest/v1/timehalvo");
  EXPECT_TRUE(req.has_header("apikey"));
  EXPECT_EQ(req.header("apikey"), "");
  EXPECT_EQ(req.header("Authorization"), "Bearer");  // the trailing blank does not survive header parsing
  const std::string url = server_.base_url() + "//rest/v1/timehalvo";
  // Compares the complete list, so an extra, missing or reordered line fails. The lines of
  // insert_session lie between the opening and closing lines of start_tracking.
  EXPECT_EQ(logs.lines(),
            (std::vector<std::string>{
                "start_tracking|info|Starting time tracking session - ID: i, Workspace: w, Aspect: a, Start Time: s",
                "insert_session|info|Starting session insertion - ID: i, Workspace: w, Aspect: a",
                "insert_session|info|Supabase config loaded, preparing request - URL: " + url + ", Has Key: false",
                "insert_session|info|Session inserted successfully - ID: i, Status: 201",
                "start_tracking|info|Time tracking session started successfully - ID: i, Workspace: w, Aspect: a"}));
}

TEST_F(LoopbackSessions, FailedInsertLogsTheStatusAndTheBody) {
  use(server_.base_url());
  server_.on("POST", "/rest/v1/timehalvo", 409, "B");
  LogTap logs;
  EXPECT_EQ(commands_.error("start_tracking", start_args), "Failed to insert session: Supabase error 409 Conflict: B");
  EXPECT_EQ(commands_.error("insert_tracking_session", manual_args),
            "Failed to insert session: Supabase error 409 Conflict: B");
  // Read once after both commands, so the lines of both inserts are in one list. Each search
  // accepts its line at any position.
  const auto lines = logs.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "insert_session|error|Supabase error response - Status: 409, Body: B, Session ID: i"),
            lines.end());
  // The logged error lacks the "Failed to insert session: " prefix that the caller receives.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "start_tracking|error|Failed to start time tracking session - ID: i, Error: Supabase error 409 "
                      "Conflict: B"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "insert_session_json|error|Supabase error - Status: 409 Conflict, Error: B"),
            lines.end());
}

TEST_F(LoopbackSessions, EveryRequestCarriesTheClientsTimeLimits) {
  // The .invalid domain is reserved and never resolves; the fake client answers in its place.
  use("http://service.invalid");
  auto fake = std::make_shared<http::FakeClient>([](const http::Request& r) -> Result<http::Response> {
    // The filter on an open end time tells the lookup of the running session from the plain
    // listing, which gets an empty page and so ends after one request.
    if (r.method == "GET" && r.url.find("end_time=is.null") != std::string::npos)
      return http::FakeClient::reply(200, R"([{"id":"1"}])");
    if (r.method == "GET") return http::FakeClient::reply(200, "[]");
    if (r.method == "PATCH") return http::FakeClient::reply(200, R"([{"id":"1"}])");
    // An insert whose body names created_at is answered without a body, any other with the
    // complete stored row.
    if (r.body.find("created_at") != std::string::npos) return http::FakeClient::reply(201, "");
    return http::FakeClient::reply(
        201, R"([{"id":"1","workspace":"w","aspect":"a","start_time":"s","end_time":null,"notes":null,"created_at":"c"}])");
  });
  // A second harness is needed because the fixture's own one talks to loopback over real HTTP.
  halvo::test::CommandHarness room{halvo::test::outside().with_http(fake), {register_tracking_commands}};
  EXPECT_TRUE(room.invoke("start_tracking", start_args));
  EXPECT_TRUE(room.invoke("insert_tracking_session", manual_args));
  EXPECT_TRUE(room.invoke("update_tracking_session", {{"endTime", "e"}}));
  EXPECT_TRUE(room.invoke("fetch_tracking_sessions"));
  const auto requests = fake->requests();
  // One request each for the start, the manual insert and the listing, and two for the update:
  // lookup and PATCH.
  ASSERT_EQ(requests.size(), 5u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.connect_timeout, http::kDefaultConnectTimeout) << r.method << " " << r.url;
    EXPECT_EQ(r.timeout, http::kDefaultTimeout) << r.method << " " << r.url;
  }
}

}  // namespace
}  // namespace halvo::time_tracking::test
