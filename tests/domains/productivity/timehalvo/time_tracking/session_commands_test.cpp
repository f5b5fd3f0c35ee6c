// The session commands against the local REST server on this process's own database.
#include <gmock/gmock.h>

#include <algorithm>
#include <set>

#include "domains/productivity/timehalvo/time_tracking/buzzer/buzzer_system.h"
#include "session_fixture.h"
#include "testkit/local_rest.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"

namespace halvo::time_tracking::test {
namespace {

using Json = json::Value;
using halvo::test::count_rows;
using halvo::test::exec_sql;
using halvo::test::query;
using halvo::test::query_value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A fixed id lets the tests predict whole request bodies, queries and event payloads as text.
constexpr const char* kId = "2f1c7a52-7e0b-4c62-9d55-3a0d6f2b9e11";

// The headers the command chose (not those the HTTP library adds), in the order sent.
std::vector<std::string> chosen_headers(const rest_server::RecordedRequest& r) {
  // The names are in lower case because header names do not depend on case; each received name is
  // lowered before the lookup. Other headers are left out, so the HTTP library may change its own
  // without breaking a test.
  static const std::set<std::string> names = {"apikey", "authorization", "content-type", "prefer"};
  std::vector<std::string> out;
  for (const auto& [name, value] : r.headers) {
    std::string lower = name;
    // The cast matters: std::tolower is undefined for negative values, which a plain char may
    // hold.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (names.contains(lower)) out.push_back(lower + ": " + value);
  }
  return out;
}

// Each test talks to a REST server of its own over an emptied table. The base fixture supplies the
// command harness, the recorder of stop events and the counting LED double.
class RestSessions : public SessionCommands {
 protected:
  void SetUp() override {
    // Comes first, because everything after it needs the database.
    HALVO_REQUIRE_PG();
    rest_ = std::make_unique<halvo::test::LocalRest>();
    // Stores the address and key that the commands read as their connection settings; without them
    // a command fails with SUPABASE_URL fehlt.
    rest_->write_supabase_store();
    db_ = rest_->database_url();
    // Tests count rows and look for the newest open session, so rows left by an earlier test would
    // change their results.
    exec_sql(db_, "TRUNCATE timehalvo");
  }

  std::vector<rest_server::RecordedRequest> seen() const { return rest_->server().requests(); }

  // Opens a session that starts at 09:00 UTC on 2024-05-01, the base for the durations expected
  // later. Callers vary only the id and the creation time, which decides which session is newest.
  Json start(const std::string& id, const std::string& created_at) {
    auto r = commands_.invoke("start_tracking", {{"id", id},
                                                 {"workspace", "Work"},
                                                 {"aspect", "Code"},
                                                 {"startTime", "2024-05-01T09:00:00Z"},
                                                 {"createdAt", created_at}});
    // An expectation and not an assertion, since gtest's fatal assertions need a function that
    // returns void. After a failure the caller gets a null value.
    EXPECT_THAT(r, IsOk());
    return r ? Json::parse(*r) : Json();
  }

  std::unique_ptr<halvo::test::LocalRest> rest_;
  std::string db_;
};

// The requests go through the room's HTTP client, never the process's: a room built with
// one that refuses reaches nothing, though the stored settings name a live server.
TEST_F(RestSessions, RequestsGoThroughTheRoomsClient) {
  halvo::test::CommandHarness refused{halvo::test::outside(), {register_tracking_commands}};
  EXPECT_THAT(refused.error("fetch_tracking_sessions"), HasSubstr("Connection refused"));
  // Only the inserting commands put Failed to insert session in front of the cause; listing and
  // stopping pass it on bare.
  EXPECT_THAT(refused.error("start_tracking", {{"id", kId}, {"workspace", "W"}, {"aspect", "A"},
                                               {"startTime", "2024-05-01T09:00:00Z"}, {"createdAt", "c"}}),
              StartsWith("Failed to insert session: error sending request for url ("));
  EXPECT_THAT(refused.error("update_tracking_session", {{"endTime", "2024-05-01T10:00:00Z"}}),
              HasSubstr("Connection refused"));
  // The refusals alone could have other causes. The empty request list shows that the live server
  // was not contacted.
  EXPECT_TRUE(seen().empty());
}

TEST_F(RestSessions, StartingSendsOnePostWithTheCompactRowAndStoresIt) {
  // The extra argument is dropped without an error: it appears neither in the answer nor in the
  // body. The quotation marks and the umlaut test the escaping.
  auto r = commands_.invoke("start_tracking", {{"id", kId},
                                               {"workspace", "Wörk \"A\""},
                                               {"aspect", "Code"},
                                               {"startTime", "2024-05-01T09:00:00+02:00"},
                                               {"createdAt", "2024-05-01T07:00:01.250Z"},
                                               {"ignored", 1}});
  ASSERT_THAT(r, IsOk());
  const std::string row = std::string(R"({"id":")") + kId +
                          R"(","workspace":"Wörk \"A\"","aspect":"Code","start_time":"2024-05-01T09:00:00+02:00",)"
                          R"("end_time":null,"notes":null,"created_at":"2024-05-01T07:00:01.250Z"})";
  // The answer is the row the command built itself, equal to the request body byte for byte. The
  // times therefore keep the caller's offset and fraction, and the two absent fields are written
  // as null.
  EXPECT_EQ(*r, row);

  auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/rest/v1/timehalvo");
  EXPECT_EQ(requests[0].raw_query, "");
  EXPECT_EQ(requests[0].body, row);
  EXPECT_EQ(requests[0].status, 201);
  const std::string key = rest_->api_key();
  // There is no prefer header, so the command does not ask for the stored row back, unlike the
  // manual entry further down.
  EXPECT_EQ(chosen_headers(requests[0]),
            (std::vector<std::string>{"apikey: " + key, "authorization: Bearer " + key, "content-type: application/json"}));

  // Times are compared inside SQL, so neither the connection's time zone nor its text format
  // matters. 09:00 at +02:00 is the same instant as 07:00 UTC.
  auto stored = query(db_, "SELECT workspace, start_time = '2024-05-01T07:00:00Z', end_time IS NULL, notes IS NULL, "
                           "created_at = '2024-05-01T07:00:01.25Z' FROM timehalvo WHERE id = $1",
                      {kId});
  ASSERT_EQ(stored.rows.size(), 1u);
  EXPECT_EQ(stored.rows[0], (halvo::test::SqlRow{"Wörk \"A\"", "t", "t", "t", "t"}));
}

TEST_F(RestSessions, RefusedInsertsAndMissingSettingsAreReportedBehindThePrefix) {
  // Takes the id first, so that the next insert meets a real duplicate key in the database and not
  // a scripted failure.
  start(kId, "2024-05-01T07:00:00Z");
  auto dup = commands_.invoke("start_tracking", {{"id", kId},
                                                 {"workspace", "w"},
                                                 {"aspect", "a"},
                                                 {"startTime", "2024-05-01T09:00:00Z"},
                                                 {"createdAt", "2024-05-01T09:00:00Z"}});
  ASSERT_FALSE(dup);
  EXPECT_THAT(dup, HasError(StartsWith("Failed to insert session: Supabase error 409 Conflict: {")));
  EXPECT_THAT(dup, HasError(HasSubstr("duplicate key")));

  // Scripted for a single POST, so the exact body is known and later requests are served normally
  // again.
  rest_->server().fail({.method = "POST", .status = 409, .body = "B", .times = 1});
  // The times are not valid, yet the command sends them: it passes them on as text and leaves the
  // judgement to the server.
  const Json args = {{"id", "x"}, {"workspace", "w"}, {"aspect", "a"}, {"startTime", "s"}, {"createdAt", "c"}};
  EXPECT_EQ(commands_.error("start_tracking", args), "Failed to insert session: Supabase error 409 Conflict: B");

  // 599 has no registered reason phrase, so the message carries a placeholder in its place.
  rest_->server().fail({.method = "POST", .status = 599, .body = "B", .times = 1});
  EXPECT_EQ(commands_.error("start_tracking", args),
            "Failed to insert session: Supabase error 599 <unknown status code>: B");

  // Other arguments are missing too, but the wrong id is the one reported. Errors in arguments do
  // not get the insert prefix.
  auto numeric = commands_.invoke("start_tracking", {{"id", 7}, {"workspace", "w"}});
  EXPECT_THAT(numeric, HasError(StartsWith("invalid args `id` for command `start_tracking`")));

  // The count is taken here because the earlier cases did reach the server; only the calls without
  // settings must add nothing.
  const std::size_t sent = seen().size();
  halvo::test::ScopedDataDirs empty;  // no connection settings here
  EXPECT_EQ(commands_.error("start_tracking", args), "Failed to insert session: SUPABASE_URL fehlt");
  EXPECT_EQ(commands_.error("fetch_tracking_sessions"), "SUPABASE_URL fehlt");
  EXPECT_EQ(commands_.error("update_tracking_session", {{"endTime", "e"}}), "SUPABASE_URL fehlt");
  EXPECT_EQ(seen().size(), sent);
  // Just the first insert was stored; the duplicate and the scripted failures left no row.
  EXPECT_EQ(count_rows(db_, "timehalvo"), 1);
}

TEST_F(RestSessions, ManualEntrySendsTheComputedEndAndAnswersTheStoredRow) {
  auto r = commands_.invoke(
      "insert_tracking_session",
      {{"workspace", "Work"}, {"aspect", "Code"}, {"startTime", "2024-05-01 23:30:00+02:00"}, {"durationMinutes", 45}});
  ASSERT_THAT(r, IsOk());
  auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/rest/v1/timehalvo");
  // The end is the start plus 45 minutes in the caller's offset: 23:30 becomes 00:15 on the next
  // day, still at +02:00. The start is sent exactly as given, with its space, while the computed
  // end is written with a T. The keys are in alphabetical order here, unlike those of
  // start_tracking.
  EXPECT_EQ(requests[0].body,
            R"({"aspect":"Code","end_time":"2024-05-02T00:15:00+02:00","notes":null,)"
            R"("start_time":"2024-05-01 23:30:00+02:00","workspace":"Work"})");
  const std::string key = rest_->api_key();
  // The prefer header asks for the stored row, which the command needs because the request
  // contains neither an id nor a creation time.
  EXPECT_EQ(chosen_headers(requests[0]),
            (std::vector<std::string>{"apikey: " + key, "authorization: Bearer " + key,
                                      "content-type: application/json", "prefer: return=representation"}));

  // The answer is the row as the table holds it, with the id and creation time it assigned.
  auto stored = query(db_, "SELECT id::text, duration_seconds, end_time = '2024-05-01T22:15:00Z', "
                           "start_time = '2024-05-01T21:30:00Z' FROM timehalvo");
  ASSERT_EQ(stored.rows.size(), 1u);
  // 45 minutes are 2700 seconds. The request does not contain this value, so it comes from the
  // table.
  EXPECT_EQ(stored.rows[0][1], "2700");
  EXPECT_EQ(stored.rows[0][2], "t");
  EXPECT_EQ(stored.rows[0][3], "t");
  const Json answer = Json::parse(*r);
  EXPECT_EQ(answer["id"], *stored.rows[0][0]);
  // Reading the answer and writing it again must give the same text, which fixes field order and
  // spacing without spelling out the assigned values.
  EXPECT_EQ(*r, write_tracking_session(*read_tracking_session(answer)));
  EXPECT_TRUE(answer["notes"].is_null());
  EXPECT_TRUE(answer["created_at"].is_string());
  EXPECT_TRUE(r->starts_with(R"({"id":")")) << *r;

  // A negative duration is accepted: 30 minutes before 09:00 puts the end at 08:30, and the table
  // reports -1800 seconds. Empty notes stay an empty text and do not turn into null.
  auto with_notes = commands_.invoke("insert_tracking_session", {{"workspace", "W"},
                                                                 {"aspect", "A"},
                                                                 {"startTime", "2024-05-01T09:00:00Z"},
                                                                 {"durationMinutes", -30},
                                                                 {"notes", ""}});
  ASSERT_THAT(with_notes, IsOk());
  EXPECT_EQ(Json::parse(*with_notes)["notes"], "");
  EXPECT_EQ(seen().back().body,
            R"({"aspect":"A","end_time":"2024-05-01T08:30:00+00:00","notes":"","start_time":"2024-05-01T09:00:00Z","workspace":"W"})");
  EXPECT_EQ(query_value(db_, "SELECT duration_seconds FROM timehalvo WHERE workspace = 'W'"), "-1800");
}

// Times far from today travel through the commands and the table unchanged.
TEST_F(RestSessions, SessionsIn2300AreEnteredStoppedAndListed) {
  // The year 2300 lies beyond the range of a signed 64-bit count of nanoseconds since 1970, which
  // ends in 2262, so a conversion through such a count would alter these times.
  auto entered = commands_.invoke(
      "insert_tracking_session",
      {{"workspace", "Far"}, {"aspect", "Code"}, {"startTime", "2300-01-01T00:00:00Z"}, {"durationMinutes", 90}});
  ASSERT_THAT(entered, IsOk());
  EXPECT_EQ(seen().back().body, R"({"aspect":"Code","end_time":"2300-01-01T01:30:00+00:00","notes":null,)"
                                R"("start_time":"2300-01-01T00:00:00Z","workspace":"Far"})");
  EXPECT_EQ(query_value(db_, "SELECT duration_seconds FROM timehalvo WHERE workspace = 'Far'"), "5400");

  auto started = commands_.invoke("start_tracking", {{"id", kId},
                                                     {"workspace", "Far"},
                                                     {"aspect", "Open"},
                                                     {"startTime", "2300-01-01T00:00:00Z"},
                                                     {"createdAt", "2300-01-01T00:00:00Z"}});
  ASSERT_THAT(started, IsOk());
  EXPECT_EQ(Json::parse(*started)["start_time"], "2300-01-01T00:00:00Z");
  // The fraction has six digits, the finest step a PostgreSQL timestamp can hold, so the
  // comparison below also shows that nothing was rounded.
  auto stopped = commands_.invoke("update_tracking_session", {{"id", kId}, {"endTime", "9999-12-31T23:59:59.999999Z"}});
  ASSERT_THAT(stopped, IsOk());
  EXPECT_EQ(query_value(db_, "SELECT end_time = '9999-12-31T23:59:59.999999Z' FROM timehalvo WHERE id = '" +
                                 std::string(kId) + "'"),
            "t");

  auto listed = commands_.invoke("fetch_tracking_sessions");
  ASSERT_THAT(listed, IsOk());
  // Parsed twice because the answer is a JSON string whose content is itself the JSON array.
  const Json rows = Json::parse(Json::parse(*listed).get<std::string>());
  ASSERT_EQ(rows.size(), 2u);
  std::set<std::string> starts;
  for (const auto& row : rows) starts.insert(row["start_time"].get<std::string>());
  // Both rows start at the same instant, so the set holds one element. The listing writes +00:00,
  // although the times were sent with Z.
  EXPECT_EQ(starts, (std::set<std::string>{"2300-01-01T00:00:00+00:00"}));
}

TEST_F(RestSessions, ManualEntryRefusalsSendNothing) {
  // In turn: a start without an offset, a fraction of a minute, a number given as text, and a
  // whole number too large to add to the start. The last one is a valid argument and fails only in
  // the calculation, which explains its different wording.
  const std::pair<Json, std::string> refused[] = {
      {{{"workspace", "w"}, {"aspect", "a"}, {"startTime", "2024-05-01T09:00:00"}, {"durationMinutes", 5}},
       "invalid startTime: premature end of input"},
      {{{"workspace", "w"}, {"aspect", "a"}, {"startTime", "2024-05-01T09:00:00Z"}, {"durationMinutes", 1.5}},
       "invalid args `durationMinutes` for command `insert_tracking_session`: "},
      {{{"workspace", "w"}, {"aspect", "a"}, {"startTime", "2024-05-01T09:00:00Z"}, {"durationMinutes", "90"}},
       "invalid args `durationMinutes` for command `insert_tracking_session`: "},
      {{{"workspace", "w"}, {"aspect", "a"}, {"startTime", "2024-05-01T09:00:00Z"}, {"durationMinutes", INT64_MAX}},
       "invalid durationMinutes: "},
  };
  for (const auto& [args, error] : refused) {
    auto r = commands_.invoke("insert_tracking_session", args);
    ASSERT_FALSE(r) << args.dump();
    // Only the beginning is compared, because most of the expected texts leave out the detail that
    // follows.
    EXPECT_THAT(r, HasError(StartsWith(error)));
  }
  // All four are refused before a request is made.
  EXPECT_TRUE(seen().empty());

  // A 201 status is not enough: the command needs a row to answer with, so an empty array counts
  // as a failed insert.
  rest_->server().fail({.method = "POST", .status = 201, .body = "[]", .times = 1});
  const Json ok = {{"workspace", "w"}, {"aspect", "a"}, {"startTime", "2024-05-01T09:00:00Z"}, {"durationMinutes", 5}};
  EXPECT_EQ(commands_.error("insert_tracking_session", ok), "Failed to insert session: Supabase returned no rows");
  // The row has an id only, and the error names the first field found missing.
  rest_->server().fail({.method = "POST", .status = 201, .body = R"([{"id":"1"}])", .times = 1});
  EXPECT_EQ(commands_.error("insert_tracking_session", ok),
            "Failed to insert session: Failed to deserialize response rows: missing field `workspace`");
  rest_->server().fail({.method = "POST", .status = 409, .body = "B", .times = 1});
  EXPECT_EQ(commands_.error("insert_tracking_session", ok), "Failed to insert session: Supabase error 409 Conflict: B");
}

TEST_F(RestSessions, StoppingWithoutAnOpenSessionSendsNoUpdate) {
  // The table is not empty, but its only session has an end, so the search for an open one must
  // find nothing.
  exec_sql(db_, "INSERT INTO timehalvo (workspace, aspect, start_time, end_time) VALUES ('w','a',now(),now())");
  EXPECT_EQ(commands_.error("update_tracking_session", {{"endTime", "2024-05-01T10:00:00Z"}}),
            "No active session found");
  auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // Without an id the command asks for the open session with the latest creation time and takes at
  // most one.
  EXPECT_EQ(requests[0].raw_query, "end_time=is.null&order=created_at.desc&limit=1");
  // The window and the LEDs are told only after a successful update, so neither hears of this
  // attempt.
  EXPECT_TRUE(stopped_.payloads().empty());
  EXPECT_EQ(leds_->calls, 0);
}

TEST_F(RestSessions, StoppingTheNewestOpenSessionWritesItAndTellsTheWindowOnce) {
  const std::string older = "00000000-0000-4000-8000-000000000001";
  // Both sessions start at the same time and differ in creation time, so only that can decide
  // which is the newest.
  start(older, "2024-05-01T07:00:00Z");
  start(kId, "2024-05-01T08:00:00Z");
  // Forgets the two inserts, so that index 0 is the search and index 1 the update.
  rest_->server().clear_requests();

  auto r =
      commands_.invoke("update_tracking_session", {{"endTime", "2024-05-01T10:00:00Z"}, {"notes", "done & dusted"}});
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(*r, "\"Session updated successfully\"");
  auto requests = seen();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "PATCH");
  EXPECT_EQ(requests[1].raw_query, std::string("id=eq.") + kId);
  // The request changes only the end and the notes. The ampersand travels in the body, so it needs
  // no escaping, unlike in a query.
  EXPECT_EQ(requests[1].body, R"({"end_time":"2024-05-01T10:00:00Z","notes":"done & dusted"})");
  const std::string key = rest_->api_key();
  EXPECT_EQ(chosen_headers(requests[1]),
            (std::vector<std::string>{"apikey: " + key, "authorization: Bearer " + key,
                                      "content-type: application/json", "prefer: return=representation"}));
  // The payload is the id as a JSON string, hence the added quotation marks.
  EXPECT_EQ(stopped_.payloads(), std::vector<std::string>{std::string("\"") + kId + "\""});
  EXPECT_EQ(leds_->calls, 1);
  // From 09:00 to 10:00 is 3600 seconds.
  EXPECT_EQ(query_value(db_, "SELECT notes || ' ' || duration_seconds FROM timehalvo WHERE id = $1", {kId}),
            "done & dusted 3600");
  // The older session is still open: one call stops one session.
  EXPECT_EQ(query_value(db_, "SELECT count(*) FROM timehalvo WHERE end_time IS NULL"), "1");

  // A named row is rewritten whatever its state; absent notes clear the stored ones.
  ASSERT_TRUE(commands_.invoke("update_tracking_session",
                               {{"id", kId}, {"endTime", "2024-05-01T11:00:00Z"}, {"notes", nullptr}}));
  // Two requests came before and only one is added, because a given id makes the search for an
  // open session unnecessary.
  EXPECT_EQ(seen().size(), 3u);
  // In SQL, joining a null with text gives null, so coalesce makes cleared notes visible. The new
  // end at 11:00 gives 7200 seconds.
  EXPECT_EQ(query_value(db_, "SELECT coalesce(notes, 'none') || ' ' || duration_seconds FROM timehalvo WHERE id = $1",
                        {kId}),
            "none 7200");
  EXPECT_EQ(stopped_.payloads().size(), 2u);
}

// The id is well formed but belongs to no row. The error differs from No active session found,
// which comes from the search without an id. The open session must stay untouched, with no event
// and no LED call.
TEST_F(RestSessions, StoppingARowThatDoesNotExistIsNotASuccess) {
  start(kId, "2024-05-01T07:00:00Z");
  EXPECT_EQ(commands_
                .invoke("update_tracking_session",
                        {{"id", "00000000-0000-4000-8000-0000000000ff"}, {"endTime", "2024-05-01T10:00:00Z"}})
                .error().text(),
            "No session found");
  EXPECT_TRUE(stopped_.payloads().empty());
  EXPECT_EQ(leds_->calls, 0);
  EXPECT_EQ(query_value(db_, "SELECT count(*) FROM timehalvo WHERE end_time IS NULL"), "1");

  // Without an id the search comes first, so its failure ends the command before an update is
  // sent.
  rest_->server().fail({.method = "GET", .status = 401, .body = "B", .times = 1});
  EXPECT_EQ(commands_.error("update_tracking_session", {{"endTime", "e"}}), "Supabase error 401 Unauthorized: B");
  // With an id the update is the first request, so this failure has to be scripted for PATCH.
  rest_->server().fail({.method = "PATCH", .status = 599, .body = "B", .times = 1});
  EXPECT_EQ(commands_.error("update_tracking_session", {{"id", kId}, {"endTime", "e"}}),
            "Supabase error 599 <unknown status code>: B");
  EXPECT_TRUE(stopped_.payloads().empty());
  // An id of the wrong type is refused; it is not treated as absent, which would have stopped the
  // newest session instead.
  auto bad = commands_.invoke("update_tracking_session", {{"id", 5}, {"endTime", "e"}});
  EXPECT_THAT(bad, HasError(StartsWith("invalid args `id` for command `update_tracking_session`")));
}

TEST_F(RestSessions, ListingAnswersEveryStoredRowInPages) {
  auto empty = commands_.invoke("fetch_tracking_sessions");
  ASSERT_THAT(empty, IsOk());
  // Even the empty list is wrapped in a JSON string.
  EXPECT_EQ(*empty, "\"[]\"");

  // The 2500 rows share only ten creation times, 250 rows each, so ordering by that column alone
  // would leave many ties. Pages cut from an unsteady order could repeat some rows and lose
  // others. Odd rows have null notes, so both forms occur.
  exec_sql(db_,
           "INSERT INTO timehalvo (workspace, aspect, start_time, end_time, notes, created_at) "
           "SELECT 'w' || (i % 7), 'a', timestamptz '2024-01-01' + i * interval '1 hour', "
           "timestamptz '2024-01-01' + i * interval '1 hour' + interval '30 minutes', "
           "CASE WHEN i % 2 = 0 THEN 'n' || i END, timestamptz '2024-01-01' + (i % 10) * interval '1 second' "
           "FROM generate_series(1, 2500) AS i");
  rest_->server().clear_requests();
  auto r = commands_.invoke("fetch_tracking_sessions");
  ASSERT_THAT(r, IsOk()) << r.error().text().substr(0, 300);
  const Json rows = Json::parse(Json::parse(*r).get<std::string>());
  ASSERT_TRUE(rows.is_array());
  EXPECT_EQ(rows.size(), 2500u);
  std::set<std::string> ids;
  for (const auto& row : rows) ids.insert(row["id"].get<std::string>());
  // The row count alone would not reveal a row repeated in place of a lost one; the distinct ids
  // do.
  EXPECT_EQ(ids.size(), 2500u);
  EXPECT_EQ(rows[0].size(), 8u) << "every column";
  EXPECT_TRUE(rows[0].contains("duration_seconds"));

  // The total, asked with the first page, ends the read at the short third page; the pages
  // after the first are asked together, so they may arrive in either order.
  auto requests = seen();
  // Pages hold 1000 rows, so 2500 rows need three requests and no fourth to discover the end.
  ASSERT_EQ(requests.size(), 3u);
  // The first request stays out of the sort, because it must really have arrived first. The other
  // two ranges have equally long numbers, so comparing them as text gives the numeric order.
  std::sort(requests.begin() + 1, requests.end(),
            [](const auto& a, const auto& b) { return a.header("Range") < b.header("Range"); });
  const char* ranges[] = {"0-999", "1000-1999", "2000-2999"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].path, "/rest/v1/timehalvo");
    EXPECT_EQ(requests[i].header("Range"), ranges[i]);
    EXPECT_EQ(requests[i].header("Accept"), "application/json");
    // The total is requested once, with the first page; the later pages send no such header, which
    // reads as an empty text here.
    EXPECT_EQ(requests[i].header("Prefer"), i == 0 ? "count=exact" : "");
  }
}

TEST_F(RestSessions, ClosingTheAppEndsTheNewestOpenSessionQuietly) {
  start(kId, "2024-05-01T08:00:00Z");
  const time::TestClock clock(time::Instant{} + std::chrono::seconds(1714561200));  // 2024-05-01T11:00:00Z
  // Called directly and not as a command, with the local server reachable and the fixed clock
  // supplying the end time.
  buzzer::end_session_on_app_close(halvo::test::loopback_outside().with_clock(clock));
  // The notes are set to a fixed sentence. Joined to text, an SQL boolean reads true, not the t
  // seen when it is selected alone.
  EXPECT_EQ(query_value(db_, "SELECT notes || ' ' || (end_time IS NOT NULL) FROM timehalvo WHERE id = $1", {kId}),
            "Session ended by app closure true");
  // Converted to UTC explicitly, so the result does not depend on the time zone of the database
  // session.
  EXPECT_EQ(query_value(db_, "SELECT to_char(end_time AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS') FROM timehalvo "
                             "WHERE id = $1", {kId}),
            "2024-05-01 11:00:00");  // by that clock
  EXPECT_TRUE(stopped_.payloads().empty());  // nothing is told to the window
  EXPECT_EQ(leds_->calls, 0);                // the LEDs stay as they are

  buzzer::end_session_on_app_close(halvo::test::loopback_outside().with_clock(clock));  // no open session: nothing to do, nothing written
  EXPECT_EQ(query_value(db_, "SELECT count(*) FROM timehalvo"), "1");
}

}  // namespace
}  // namespace halvo::time_tracking::test
