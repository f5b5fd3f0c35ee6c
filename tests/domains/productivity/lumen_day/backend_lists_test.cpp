// The routine's lists read from a loopback service whose row cap lies below the
// page size: every row comes back, in the service's order.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "domains/productivity/lumen_day/backend/affirmation_rows.h"
#include "domains/productivity/lumen_day/backend/journal_rows.h"
#include "domains/productivity/lumen_day/backend/session_rows.h"
#include "support/json/value.h"
#include "testkit/http_server.h"
#include "testkit/paged_listing.h"
#include "testkit/test_instants.h"

namespace halvo::lumen_day {
namespace {

using Json = json::Value;
using halvo::test::utc;

// Puts the row number, padded to twelve digits, into the last group: row 7 ends in 000000000007.
// An id thus tells its place in the list, and text order equals number order.
std::string uuid_of(long i) { return fmt::format("00000000-0000-4000-8000-{:012}", i); }

// One list reader under test. Its answer is reduced to ids, so readers that return typed rows and
// readers that return JSON text can go through the same loop.
struct ListCase {
  std::string name;
  std::string path;                            // of the table
  std::function<std::string(long)> row;        // the JSON text of row i
  // The ids the reader answers, in order, or its error text.
  std::function<Result<std::vector<std::string>>(const SupabaseClient&)> read;
  std::string repeated;                        // the error of a repeated capped page
};

std::vector<ListCase> list_cases() {
  // The reader closure holds this shared pointer by value, which keeps the clock alive after the
  // function has returned.
  const auto clock = std::make_shared<time::TestClock>(utc(2025, 3, 1, 6, 30, 0));
  auto journal_row = [](long i) {
    // Doubled braces are literal ones to fmt, leaving the id as the only placeholder. The rows
    // share their dates, so only the id tells them apart.
    return fmt::format(R"({{"id":"{}","date":"2020-01-01","gratitude_items":[],"would_be_great_if":null,)"
                       R"("daily_affirmation":null,"good_deed":null,"learned_today":null,"amazing_things":null,)"
                       R"("created_at":"2020-01-01T00:00:00Z","updated_at":"2020-01-01T00:00:00Z"}})",
                       uuid_of(i));
  };
  // The journal readers answer a JSON listing as text, which has to be parsed to get at the ids;
  // an error passes through untouched.
  auto listing_ids = [](Result<std::string> answer) -> Result<std::vector<std::string>> {
    if (!answer) return fail(std::move(answer.error()));
    std::vector<std::string> ids;
    for (const auto& e : Json::parse(*answer)) ids.push_back(e["id"].get<std::string>());
    return ids;
  };
  // The first page brought 500 rows, so the second request starts at row 500 and asks for 1000, up
  // to 1499. A service that answers from row 0 again has ignored the range, and the reader must
  // stop there instead of appending the same rows twice.
  const std::string again = "Paging stopped: asked for rows 500-1499, the service answered rows from 0 (Range ignored)";
  return {
      {"completed sessions", "/rest/v1/sessions",
       [](long i) {
         return fmt::format(R"({{"id":"{}","session_type":"morning","state":"completed","completed_steps":[],)"
                            R"("start_time":"2025-01-01T06:00:00Z","end_time":"2025-01-01T06:30:00Z"}})",
                            uuid_of(i));
       },
       [clock](const SupabaseClient& c) -> Result<std::vector<std::string>> {
         auto sessions = get_completed_sessions_since(c, *clock);
         if (!sessions) return fail(std::move(sessions.error()));
         std::vector<std::string> ids;
         for (const auto& s : *sessions) ids.push_back(s.id->to_string());
         return ids;
       },
       "Failed to get completed sessions: " + again},
      {"journal range", "/rest/v1/journal_entries", journal_row,
       [listing_ids](const SupabaseClient& c) {
         // The range is wide enough to enclose the date that the rows share, 2020-01-01.
         return listing_ids(get_journal_range_listing(c, time::Date{std::chrono::year(2000) / 1 / 1},
                                                      time::Date{std::chrono::year(2030) / 1 / 1}));
       },
       "Failed to get journal entries: " + again},
      {"journal search", "/rest/v1/journal_entries", journal_row,
       [listing_ids](const SupabaseClient& c) { return listing_ids(search_journal_listing(c, "x")); },
       "Failed to search journal entries: " + again},
      {"affirmations", "/rest/v1/affirmations",
       [](long i) {
         return fmt::format(R"({{"id":"{}","text":"t","affirmation_type":"Morning","is_active":true,)"
                            R"("created_at":"2020-01-01T00:00:00Z","updated_at":"2020-01-01T00:00:00Z"}})",
                            uuid_of(i));
       },
       [](const SupabaseClient& c) -> Result<std::vector<std::string>> {
         auto rows = fetch_affirmations(c, AffirmationType::Morning);
         if (!rows) return fail(std::move(rows.error()));
         std::vector<std::string> ids;
         for (const auto& a : *rows) ids.push_back(a.id);
         return ids;
       },
       "Failed to get affirmations: " + again},
  };
}

TEST(RoutineLists, ReadWholeBehindACapBelowThePageSize) {
  for (const auto& list : list_cases()) {
    std::vector<std::string> rows;
    for (long i = 0; i < halvo::test::kCappedRows; ++i) rows.push_back(list.row(i));
    for (const auto& c : halvo::test::capped_listings()) {
      // A new server for each set of rules starts the request count at zero, so the count checked
      // below belongs to this one read.
      halvo::test::HttpServer server;
      server.on("GET", list.path, halvo::test::paged_listing(rows, c.rules));
      // The base URL ends in /rest/v1 and the handler's path begins with it; the two have to agree
      // for the request to find its handler.
      const SupabaseClient client{rest::RestClient(server.base_url() + "/rest/v1", "k", http::default_client())};
      auto ids = list.read(client);
      ASSERT_TRUE(ids) << list.name << ", " << c.name << ": " << ids.error();
      // Checked before the loop, which indexes up to this size and relies on row numbers and
      // positions being the same.
      ASSERT_EQ(ids->size(), rows.size()) << list.name << ", " << c.name;
      for (std::size_t i = 0; i < ids->size(); ++i)
        ASSERT_EQ((*ids)[i], uuid_of(static_cast<long>(i))) << list.name << ", " << c.name;
      // The exact count shows that the reader neither sends needless requests nor gets the rows in
      // more pages than the rules call for.
      EXPECT_EQ(server.request_count(), c.requests) << list.name << ", " << c.name;
    }
    halvo::test::HttpServer server;
    // From row 500 on, this service repeats its capped page, so a reader that trusted the page
    // alone would collect duplicates; the whole read has to fail, without a partial list.
    server.on("GET", list.path, halvo::test::paged_listing(rows, {.cap = 500, .repeats_from = 500}));
    auto repeated = list.read(SupabaseClient{rest::RestClient(server.base_url() + "/rest/v1", "k", http::default_client())});
    ASSERT_FALSE(repeated) << list.name;
    EXPECT_EQ(repeated.error().text(), list.repeated) << list.name;
  }
}

}  // namespace
}  // namespace halvo::lumen_day
