/*
 * Checks the conversions behind time tracking without any server: a session written as JSON,
 * stored sessions and activities read back, and the end time worked out for a manual entry.
 * Sessions are read from an already parsed JSON value, activities straight from text, which is why
 * only the activity errors carry a line and column. Accepted and refused inputs mostly sit in
 * tables next to the expected result or error text, so a change of wording in the readers shows up
 * here.
 */
#include "domains/productivity/timehalvo/time_tracking/tracking_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"
#include "testkit/result_matchers.h"

namespace halvo::time_tracking {
namespace {

using Json = json::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Compares the exact text, which fixes the field order and the escaping of the quote. The unset
// end time and notes are written as null, not left out.
TEST(TrackingSessionRecord, OpenSessionIsWrittenWithNullsInFieldOrder) {
  const TrackingSession s{.id = "i\"d", .workspace = "w", .aspect = "a", .start_time = "s", .created_at = "c"};
  EXPECT_EQ(write_tracking_session(s),
            R"({"id":"i\"d","workspace":"w","aspect":"a","start_time":"s","end_time":null,"notes":null,"created_at":"c"})");
}

TEST(TrackingSessionRecord, ReadsStoredRowsAndRefusesBrokenOnes) {
  // Two keys here, duration_seconds and x, are no fields of a session and are ignored. The absent
  // notes read as no value.
  auto row = read_tracking_session(Json::parse(
      R"({"id":"1","workspace":"w","aspect":"a","start_time":"s","end_time":"e","duration_seconds":60,"created_at":"c","x":{}})"));
  ASSERT_THAT(row, IsOk());
  EXPECT_EQ(row->end_time, "e");
  EXPECT_EQ(row->notes, std::nullopt);

  // A row may also be an array, read by position in the field order the writer uses; the seventh
  // element is created_at.
  auto arr = read_tracking_session(Json::parse(R"(["1","w","a","s",null,null,"c"])"));
  ASSERT_THAT(arr, IsOk());
  EXPECT_EQ(arr->created_at, "c");

  // Only the end time and the notes may be missing or null. Arrays must have exactly seven
  // elements, and the text differs for too few and too many.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"id":"1","workspace":"w","aspect":"a","start_time":"s"})", "missing field `created_at`"},
      {R"({"id":"1","workspace":null,"aspect":"a","start_time":"s","created_at":"c"})",
       "invalid type: null, expected a string"},
      {R"({"id":2,"workspace":"w","aspect":"a","start_time":"s","created_at":"c"})",
       "invalid type: integer `2`, expected a string"},
      {R"(["1","w","a","s",null,null])", "invalid length 6, expected struct TrackingSession with 7 elements"},
      {R"(["1","w","a","s",null,null,"c",1])", "invalid length 8, expected fewer elements in array"},
      {R"("row")", "invalid type: string \"row\", expected struct TrackingSession"},
  };
  for (const auto& [text, error] : refused) {
    auto r = read_tracking_session(Json::parse(text));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().text(), error) << text;
  }

  EXPECT_EQ(read_tracking_session_list(Json::object()).error().text(), "invalid type: map, expected a sequence");
  // The first row is good, yet the second fails the whole list. It has an id, so the first field
  // reported missing is workspace.
  auto list = read_tracking_session_list(Json::parse(R"([["1","w","a","s",null,null,"c"],{"id":"1"}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text(), "missing field `workspace`");
}

TEST(ActivityRecord, ReadsListsOfRowsWithTheTableLength) {
  // Mixes both row shapes in one list, with white space around it and an unknown key, and all of
  // it is accepted.
  auto rows = read_activity_list(
      " [{\"id\":\"1\",\"workspace\":\"w\",\"aspect\":\"a\",\"start_time\":\"s\",\"duration_seconds\":3600,\"more\":[1]},"
      "[\"2\",\"w\",\"a\",\"s\",null,null,null],"
      "{\"id\":\"3\",\"workspace\":\"w\",\"aspect\":\"a\",\"start_time\":\"s\",\"duration_seconds\":-5,\"notes\":\"n\"}]\n");
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].duration_seconds, 3600);
  // Compared as a whole struct: the three nulls of the positional row must equal fields that were
  // never set.
  EXPECT_EQ((*rows)[1], (Activity{.id = "2", .workspace = "w", .aspect = "a", .start_time = "s"}));
  // Negative lengths are read as they stand; the reader checks the type and range of the number,
  // not its meaning.
  EXPECT_EQ((*rows)[2].duration_seconds, -5);
  EXPECT_EQ((*rows)[2].notes, "n");
  EXPECT_EQ(read_activity_list("[]").value(), std::vector<Activity>{});
  // The largest 64-bit signed value must come through without rounding. One more is refused in the
  // next test.
  auto max = read_activity_list(
      R"([{"id":"1","workspace":"w","aspect":"a","start_time":"s","duration_seconds":9223372036854775807}])");
  ASSERT_THAT(max, IsOk());
  EXPECT_EQ((*max)[0].duration_seconds, INT64_MAX);
}

TEST(ActivityRecord, RefusedRowsFailTheWholeList) {
  // Left without its closing brace so that each case can append a field and close the object
  // itself.
  const std::string head = R"({"id":"1","workspace":"w","aspect":"a","start_time":"s")";
  // 3600.0 and 36e2 are whole in value but written as floating point, so they are refused by type.
  // An integer one above the 64-bit limit is refused by value instead. The last case is a valid
  // list with text after it.
  const std::pair<std::string, std::string> refused[] = {
      {"[" + head + R"(,"duration_seconds":3600.0}])", "invalid type: floating point `3600.0`, expected i64"},
      {"[" + head + R"(,"duration_seconds":36e2}])", "invalid type: floating point `3600.0`, expected i64"},
      {"[" + head + R"(,"duration_seconds":9223372036854775808}])",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"[" + head + R"(,"duration_seconds":"60"}])", "invalid type: string \"60\", expected i64"},
      {"[" + head + R"(,"notes":"a","notes":"b"}])", "duplicate field `notes`"},
      {R"([{"workspace":"w","aspect":"a","start_time":"s"}])", "missing field `id`"},
      {R"([["1","w","a","s",null,null]])", "invalid length 6, expected struct Activity with 7 elements"},
      {R"({"id":"1"})", "invalid type: map, expected a sequence"},
      {"[" + head + "}] x", "trailing characters"},
  };
  for (const auto& [text, error] : refused) {
    auto r = read_activity_list(text);
    ASSERT_FALSE(r) << text;
    EXPECT_THAT(r, HasError(StartsWith(error))) << text;
    EXPECT_THAT(r, HasError(HasSubstr(" at line 1 column ")));
  }
}

TEST(ManualEndTime, AddsTheMinutesInTheStartsOffset) {
  // The end keeps the offset of the start, with Z written as +00:00: 23:30 at +02:00 plus 45
  // minutes is 00:15 the next day, still +02:00. Fractions come out in groups of three digits, so
  // .5 becomes .500. Minutes may be zero or negative, and leap days count, in 1600 as in 2024.
  const struct {
    const char* start;
    std::int64_t minutes;
    const char* end;
  } cases[] = {
      {"2024-05-01T09:00:00Z", 90, "2024-05-01T10:30:00+00:00"},
      {"2024-05-01 23:30:00+02:00", 45, "2024-05-02T00:15:00+02:00"},
      {"2024-05-01T09:00:00.5+01:00", 1, "2024-05-01T09:01:00.500+01:00"},
      {"2024-05-01T09:00:00.000001-03:30", 0, "2024-05-01T09:00:00.000001-03:30"},
      {"2024-05-01T09:00:00z", 0, "2024-05-01T09:00:00+00:00"},
      {"2024-05-01T09:00:00Z", -30, "2024-05-01T08:30:00+00:00"},
      {"2024-02-28t23:59:59+00:00", 1, "2024-02-29T00:00:59+00:00"},
      // Far from today: the years 0000 to 9999 of the start's offset.
      {"2300-01-01T00:00:00Z", 90, "2300-01-01T01:30:00+00:00"},
      {"1600-02-29T12:00:00+01:00", 24 * 60, "1600-03-01T12:00:00+01:00"},
      {"9999-12-31T23:00:00-01:00", 59, "9999-12-31T23:59:00-01:00"},
      {"0000-01-01T00:30:00+01:00", -30, "0000-01-01T00:00:00+01:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(manual_end_time(c.start, c.minutes).value(), c.end) << c.start;
}

TEST(ManualEndTime, RefusesBadStartsAndEndsBeyondTheTimeLine) {
  // In order: no offset, a blank after the end, month 13, and a wrong separator between date and
  // time.
  const std::pair<const char*, const char*> bad[] = {
      {"2024-05-01T09:00:00", "invalid startTime: premature end of input"},
      {"2024-05-01T09:00:00Z ", "invalid startTime: trailing input"},
      {"2024-13-01T09:00:00Z", "invalid startTime: input is out of range"},
      {"2024-05-01X09:00:00Z", "invalid startTime: input contains invalid characters"},
  };
  for (const auto& [start, error] : bad) EXPECT_EQ(manual_end_time(start, 1).error().text(), error) << start;
  // The two extremes would already overflow when turned into seconds. The third value is an
  // ordinary number, but some 8000 years after 2024 lies beyond 9999.
  for (std::int64_t minutes : {INT64_MAX, INT64_MIN, std::int64_t{8000} * 366 * 24 * 60}) {
    auto r = manual_end_time("2024-05-01T09:00:00Z", minutes);
    ASSERT_FALSE(r) << minutes;
    EXPECT_THAT(r, HasError(StartsWith("invalid durationMinutes: ")));
  }
  // The end is read in the start's offset: one minute past 9999 there is refused, also where
  // the start lies before the end of 9999 in UTC.
  const std::pair<const char*, std::int64_t> past_the_end[] = {
      {"9999-12-31T23:59:00Z", 1}, {"9999-12-31T23:59:00+05:00", 1}, {"0000-01-01T00:00:00-01:00", -1}};
  // 23:59 at +05:00 is 18:59 in UTC, so a minute later is still 9999 there but 10000 in the
  // start's offset. The last case mirrors this at year 0000, where one minute back is still 00:59
  // in UTC.
  for (const auto& [start, minutes] : past_the_end)
    EXPECT_EQ(manual_end_time(start, minutes).error().text(),
              "invalid durationMinutes: the end of the session lies beyond the supported time range")
        << start;
}

}  // namespace
}  // namespace halvo::time_tracking
