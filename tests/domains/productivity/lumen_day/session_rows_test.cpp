// The rows of the sessions table as written and read, and the completed ones read from a
// loopback service.
#include <gtest/gtest.h>

#include "domains/productivity/lumen_day/backend/session_rows.h"
#include "support/json/value.h"
#include <fmt/format.h>

#include "testkit/http_server.h"
#include "testkit/paged_listing.h"
#include "testkit/result_matchers.h"
#include "testkit/test_instants.h"

namespace halvo::lumen_day {
namespace {

using halvo::test::utc;

TEST(SessionRows, TheYearBackIsCutToMilliseconds) {
  time::TestClock clock(utc(2024, 3, 1, 6, 30, 5, 125'600'000));
  // The year is a fixed 365 days. The span contains 29 February 2024, so it reaches back to 2
  // March and not 1 March. The 125.6 milliseconds are cut to 125; rounding would give 126.
  EXPECT_EQ(completed_since_text(clock), "2023-03-02T06:30:05.125Z");
}

TEST(SessionRows, TheBodyCarriesNeitherIdNorCurrentStep) {
  time::TestClock clock(utc(2025, 3, 1, 6, 31, 0));
  Session s = new_session(SessionType::Evening, clock);
  s.start_time = utc(2025, 3, 1, 6, 30, 0, 500'000'000);
  s.completed_steps = {FlowStep::EveningReflection};
  // Without an end time the duration runs to the clock's present: from 06:30:00.5 to 06:31:00 is
  // 59.5 seconds, written as 59.
  EXPECT_EQ(session_row_body(s, clock),
            R"({"session_type":"evening","state":"active","start_time":"2025-03-01T06:30:00.500Z","end_time":null,)"
            R"("duration_seconds":59,"completed_steps":["EveningReflection"]})");
}

TEST(SessionRows, TheActiveRowIsReadLenientlyAndCompletedRowsStrictly) {
  // The row holds plain text, as the table delivers it. Its fourth value, the current step, is
  // absent, and one of its completed steps is unknown. The first is replaced by the evening flow's
  // first step, the second is dropped.
  SupabaseSession row{"0F8FAD5B-D9CB-469F-A165-70867728950E", "evening", "active", std::nullopt,
                      {"Meditation", "Nope"}, "2025-03-01T08:30:00+02:00", std::nullopt};
  auto s = session_from_active_row(row);
  ASSERT_THAT(s, IsOk());
  EXPECT_EQ(s->id->to_string(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(s->current_step, FlowStep::EveningReflection);
  EXPECT_EQ(s->completed_steps, std::vector<FlowStep>{FlowStep::Meditation});
  EXPECT_EQ(s->start_time, utc(2025, 3, 1, 6, 30, 0));
  for (auto [current, expected] : {std::pair{"JournalQuestions", FlowStep::JournalQuestions},
                                   std::pair{"Noon", FlowStep::EveningReflection}}) {
    // A known step is kept even when it lies outside the flow, and an unknown one falls back to
    // the first step. The row leaves this loop with "Noon" set, which does not disturb the cases
    // below because an unknown current step is no error.
    row.current_step = current;
    EXPECT_EQ(session_from_active_row(row)->current_step, expected);
  }
  struct Case {
    void (*change)(SupabaseSession&);
    std::string error;
  } cases[] = {
      {[](SupabaseSession& r) { r.state = "archived"; }, "Invalid session state: archived"},
      {[](SupabaseSession& r) { r.id = "a"; }, "Invalid session ID: invalid length: expected length 32 for simple format, found 1"},
      {[](SupabaseSession& r) { r.start_time = "2025-03-01"; }, "Invalid start_time: premature end of input"},
      {[](SupabaseSession& r) { r.end_time = "soon"; }, "Invalid end_time: input contains invalid characters"},
  };
  for (const auto& c : cases) {
    // Each case changes one field of its own copy, so the faults do not add up and each message
    // can be traced to a single field.
    SupabaseSession broken = row;
    c.change(broken);
    EXPECT_EQ(session_from_active_row(broken).error().text(), c.error);
  }

  auto value = json::Value::parse(
      R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","session_type":"morning","state":"completed",)"
      R"("current_step":null,"completed_steps":["Meditation"],"start_time":"2025-03-01T06:30:00Z",)"
      R"("end_time":"2025-03-01T07:00:00+00:00","duration_seconds":1800})");
  auto strict = parse_supabase_session(value);
  ASSERT_THAT(strict, IsOk());
  EXPECT_EQ(strict->current_step, FlowStep::Meditation);
  EXPECT_EQ(strict->end_time, utc(2025, 3, 1, 7, 0, 0));
  // The value was accepted a moment ago, so the unknown step alone makes the whole row fail. The
  // reader of the active row would have dropped it and carried on.
  value["completed_steps"].push_back("Nope");
  EXPECT_FALSE(parse_supabase_session(value));
  // A row has seven fields, so an eighth element is refused in array form. The object above could
  // carry the additional key duration_seconds without an error.
  auto too_long = json::Value::array({"a", "morning", "active", nullptr, json::Value::array(), "t", nullptr, 1});
  EXPECT_EQ(parse_supabase_session(too_long).error().text(), "invalid length 8, expected fewer elements in array");
}

}  // namespace
}  // namespace halvo::lumen_day

namespace halvo::lumen_day {
namespace {

// A year of sessions behind a service whose row cap lies below the page size:
// every session is read, in the service's order.
TEST(SessionRows, CompletedSessionsAreReadWholeBehindACapBelowThePageSize) {
  // The ids count upwards from zero, so each row's id tells its position. A page that is skipped,
  // repeated or out of order shows up below as a mismatch at the first wrong index.
  std::vector<std::string> rows;
  for (long i = 0; i < halvo::test::kCappedRows; ++i)
    rows.push_back(fmt::format(R"({{"id":"00000000-0000-4000-8000-{:012}","session_type":"morning",)"
                               R"("state":"completed","completed_steps":[],"start_time":"2025-01-01T06:00:00Z",)"
                               R"("end_time":"2025-01-01T06:30:00Z"}})",
                               i));
  time::TestClock clock(utc(2025, 3, 1, 6, 30, 0));
  for (const auto& c : halvo::test::capped_listings()) {
    // Each set of rules gets a server of its own, so the request count compared at the end starts
    // from zero.
    halvo::test::HttpServer server;
    server.on("GET", "/rest/v1/sessions", halvo::test::paged_listing(rows, c.rules));
    const SupabaseClient client{rest::RestClient(server.base_url() + "/rest/v1", "k", http::default_client())};
    auto sessions = get_completed_sessions_since(client, clock);
    ASSERT_TRUE(sessions) << c.name << ": " << sessions.error();
    ASSERT_EQ(sessions->size(), rows.size()) << c.name;
    for (std::size_t i = 0; i < sessions->size(); ++i)
      ASSERT_EQ((*sessions)[i].id->to_string(), fmt::format("00000000-0000-4000-8000-{:012}", i)) << c.name;
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
  }
  halvo::test::HttpServer server;
  // The service gives at most 500 rows per answer and begins again at row 0 once row 500 is asked
  // for. After the first 500 rows the reader asks for the next 1000, rows 500 to 1499, and stops
  // with an error on seeing row 0 instead of adding the same rows twice.
  server.on("GET", "/rest/v1/sessions", halvo::test::paged_listing(rows, {.cap = 500, .repeats_from = 500}));
  auto repeated = get_completed_sessions_since(SupabaseClient{rest::RestClient(server.base_url() + "/rest/v1", "k", http::default_client())},
                                               clock);
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().text(),
            "Failed to get completed sessions: Paging stopped: asked for rows 500-1499, the service answered rows from "
            "0 (Range ignored)");
}

}  // namespace
}  // namespace halvo::lumen_day
