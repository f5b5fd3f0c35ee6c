// The stored day and the records it embeds: round trips on every road, the empty day, required
// lists, and the neighbouring records written and read by the same rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "domains/health/oura/records/oura_records.h"
#include "domains/health/oura/sample_day.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

using namespace std::chrono;
using ::testing::StartsWith;

// Checks that an Oura day and the records inside it survive being written as JSON and read back,
// and that bad input is refused with exact messages. Most tests start from the sample day parsed
// here, and a sample that does not parse throws with the reader's own error. From there a day is
// written to text and read again straight from that text, through a parsed value, or through a
// value built without any text. The roads share their rules, but errors from text end with a line
// and column while errors from a value do not. The later tests apply the same checks to rows
// holding only a date, session states and average heart rates.
DailyOuraRecord full_day() {
  auto d = json::from_text<DailyOuraRecord>(samples::full_day_json);
  if (!d) throw std::runtime_error(d.error().text());
  return *d;
}

TEST(DailyOuraRecord, FullDayReadsEveryMember) {
  const DailyOuraRecord d = full_day();
  EXPECT_EQ(d.date, year(2024) / 3 / 5);
  // Each optional on the way is tested before the lines below reach through it, so a missing
  // series ends the test here.
  ASSERT_TRUE(d.activity && d.activity->met && d.activity->met->items);
  EXPECT_EQ(d.activity->met->items->size(), 3u);
  EXPECT_EQ(d.activity->equivalent_walking_distance, 1234.56789f);
  EXPECT_EQ(d.activity->contributors->training_volume, 40);
  // Nanoseconds are kept in full; a clock type with coarser ticks would lose the last digits.
  EXPECT_EQ(d.readiness->timestamp, sys_days(year(2024) / 3 / 5) + 5h + 30min + 123456789ns);
  EXPECT_EQ(d.stress->timestamp, sys_days(year(2024) / 3 / 5) + 15h + 41min + 12s);
  EXPECT_EQ(d.full_sleep->low_battery_alert, true);
  // A null inside a series stays as an empty place, so later items keep their positions. An empty
  // list, as in the next check, is present with size 0 and is not the same as an absent one.
  EXPECT_EQ(d.full_sleep->heart_rate->items->at(1), std::nullopt);
  EXPECT_EQ(d.full_sleep->hrv->items->size(), 0u);
  // This member is kept as plain text, so a string that is no time still reads.
  EXPECT_EQ(d.full_sleep->bedtime_start, "not a time");
  EXPECT_EQ(d.spo2->average, 97.5f);
  ASSERT_EQ(d.tag.size(), 2u);
  EXPECT_EQ(d.tag[1].id, "t-2");
  EXPECT_EQ(d.heartrate->average_awake_bpm, 61.0f);
  ASSERT_EQ(d.rest_mode->episodes->size(), 2u);
  EXPECT_EQ(d.rest_mode->episodes->at(1).tags->size(), 0u);
  EXPECT_EQ(d.session[0].motion_count->items->at(1), 1.0);
  EXPECT_EQ(d.sleep_time->optimal_bedtime->day_tz, -7200);
  EXPECT_EQ(d.vo2->vo2_max, 41.5f);
  ASSERT_EQ(d.workout.size(), 2u);
  EXPECT_EQ(d.workout[0].calories, 350.123456789);
  EXPECT_EQ(d.created_at, sys_days(year(2024) / 3 / 5) + 8h + 11min + 12s);
  EXPECT_EQ(d.synced_at, sys_days(year(2024) / 3 / 5) + 8h + 11min + 12s + 500ms);
}

// Writing and reading back gives the same day from text, from a parsed value and from the
// value the writer builds.
TEST(DailyOuraRecord, RoundTripOnEveryRoad) {
  const DailyOuraRecord d = full_day();
  const std::string text = write_daily_oura_record(d);
  // Both searches cover the whole text, string contents included. They hold only while no string
  // in the sample contains a comma followed by a blank, or a quote, colon and blank.
  EXPECT_EQ(text.find("\": "), std::string::npos) << "compact";
  EXPECT_EQ(text.find(", "), std::string::npos) << "compact";
  auto from_text = json::from_text<DailyOuraRecord>(text);
  ASSERT_THAT(from_text, IsOk());
  EXPECT_EQ(*from_text, d);
  auto parsed = json::parse(text);
  ASSERT_THAT(parsed, IsOk());
  auto from_value = read_daily_oura_record_value(*parsed);
  ASSERT_THAT(from_value, IsOk());
  EXPECT_EQ(*from_value, d);
  // This road never becomes text: the writer's value tree goes directly to the value reader.
  auto from_built = read_daily_oura_record_value(json::to_value(d));
  ASSERT_THAT(from_built, IsOk());
  EXPECT_EQ(*from_built, d);
  // Writing the day that was read back must give the same bytes, so repeated saving does not alter
  // a row.
  EXPECT_EQ(write_daily_oura_record(*from_text), text);
}

TEST(DailyOuraRecord, WrittenForms) {
  const std::string text = write_daily_oura_record(full_day());
  // Whole numbers keep a decimal point, as in 60.0. A float gets the shortest digits that identify
  // it, so 1234.56789f becomes 1234.5679, while a double keeps 1234.56789. Parsed times end in Z
  // with no fraction, three digits or nine, as the value needs; times kept as text retain their
  // own offset or stay empty. Control characters are escaped, but é is written as it is.
  for (const char* piece : {
           R"("readiness":{"id":"rd-1","contributors":{"activity_balance":1,)",
           R"("temperature_deviation":-0.25,"temperature_trend_deviation":36.6,"timestamp":"2024-03-05T05:30:00.123456789Z"})",
           R"("equivalent_walking_distance":1234.5679,)",
           R"("met":{"interval":60.0,"items":[0.9,1.1,3.5],"timestamp":"2024-03-05T04:00:00.000+01:00"})",
           R"("heart_rate":{"interval":300.0,"items":[55.0,null,57.5],"timestamp":"2024-03-04T23:00:00+01:00"},"hrv":{"interval":300.0,"items":[],"timestamp":""})",
           R"("cardiovascular_age":{"day":"2024-03-05","vascular_age":35.0})",
           R"("day_summary":"quote \" and\nline","timestamp":"2024-03-05T15:41:12Z")",
           R"("comment":"é and \u0001")",
           R"("heartrate":{"average_awake_bpm":61.0,"average_rest_bpm":52.25})",
           R"("episodes":[{"tags":["sick",""],"timestamp":"2024-03-05T05:30:00.500Z"},{"tags":[],"timestamp":null}])",
           R"("items":[60.0,null,1234.56789])",
           R"("calories":350.123456789,"day":"2024-03-05","distance":5000.5,)",
           R"("created_at":"2024-03-05T08:11:12Z","synced_at":"2024-03-05T08:11:12.500Z"})",
       }) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\nin " << text;
  }
  // Reading tolerates this key, as the row table further down shows, but the writer does not put
  // it out.
  EXPECT_EQ(text.find("day_finalized"), std::string::npos);
}

// Each embedded type on its own: written, then read back from text and from a value.
template <class T>
void expect_round_trip(const T& x) {
  const std::string text = json::to_text(x);
  auto t = json::from_text<T>(text);
  // A fatal check leaves only this helper, so the caller still goes on to the next type.
  ASSERT_THAT(t, IsOk()) << " in " << text;
  EXPECT_EQ(*t, x) << text;
  auto v = json::from_value<T>(*json::parse(text));
  ASSERT_THAT(v, IsOk());
  EXPECT_EQ(*v, x) << text;
  // Compares the value built by the writer as well, which could differ from the text in number
  // kinds or absent members.
  auto b = json::from_value<T>(json::to_value(x));
  ASSERT_THAT(b, IsOk());
  EXPECT_EQ(*b, x) << text;
  // And every record with all fields absent.
  auto empty = json::from_text<T>(json::to_text(T{}));
  ASSERT_THAT(empty, IsOk());
  EXPECT_EQ(*empty, T{});
}

TEST(DailyOuraRecord, EveryWritableTypeRoundTrips) {
  const DailyOuraRecord d = full_day();
  // The sample must contain each record used here, because the optionals are dereferenced and the
  // first list elements taken without a test.
  expect_round_trip(*d.activity);
  expect_round_trip(*d.activity->contributors);
  expect_round_trip(*d.activity->met);
  expect_round_trip(*d.cardiovascular_age);
  expect_round_trip(*d.readiness);
  expect_round_trip(*d.readiness->contributors);
  expect_round_trip(*d.resilience);
  expect_round_trip(*d.resilience->contributors);
  expect_round_trip(*d.sleep);
  expect_round_trip(*d.sleep->contributors);
  expect_round_trip(*d.full_sleep);
  expect_round_trip(*d.full_sleep->heart_rate);
  expect_round_trip(*d.full_sleep->readiness);
  expect_round_trip(*d.spo2);
  expect_round_trip(*d.stress);
  expect_round_trip(d.tag[0]);
  expect_round_trip(*d.heartrate);
  expect_round_trip(*d.rest_mode);
  expect_round_trip(d.rest_mode->episodes->at(0));
  expect_round_trip(d.session[0]);
  expect_round_trip(*d.session[0].heart_rate);
  expect_round_trip(*d.sleep_time);
  expect_round_trip(*d.sleep_time->optimal_bedtime);
  expect_round_trip(*d.vo2);
  expect_round_trip(d.workout[0]);
  // This record and the next are not taken from the sample day, so they are built by hand.
  expect_round_trip(HeartRateEvent{61, "rest", sys_days(year(2024) / 3 / 1) + 3h + 15min});
  expect_round_trip(DailySpo2Record{"s", year(2024) / 3 / 1, Spo2Percentage{97.5f}, 12.0f});
  expect_round_trip(d);
}

// A stored day with times far from today reads and writes back the same.
TEST(DailyOuraRecord, FarTimesRoundTrip) {
  DailyOuraRecord d;
  // The years 2300 and 9999 both lie beyond what a 64-bit nanosecond count from 1970 can hold, so
  // a narrow step anywhere in writing or reading would change them.
  d.date = year(2300) / 1 / 1;
  d.created_at = sys_days(year(2300) / 1 / 1);
  // Built on the wide instant: sys_days + nanoseconds would be a 64-bit count, which ends in 2262.
  d.synced_at = Instant{sys_days(year(9999) / 12 / 31)} + 23h + 59min + 59s + 999999999ns;
  const std::string text = write_daily_oura_record(d);
  EXPECT_NE(text.find(R"("created_at":"2300-01-01T00:00:00Z","synced_at":"9999-12-31T23:59:59.999999999Z")"),
            std::string::npos)
      << text;
  auto back = json::from_text<DailyOuraRecord>(text);
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, d);
  EXPECT_EQ(write_daily_oura_record(*back), text);
}

TEST(DailyOuraRecord, NonFiniteNumbersAreWrittenAsNull) {
  DailyOuraRecord d;
  // JSON has no notation for NaN or infinity; written as they are, they would make the whole row
  // unreadable.
  d.heartrate = AggregatedHeartRate{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  d.workout.push_back(WorkoutRecord{});
  d.workout[0].calories = std::numeric_limits<double>::infinity();
  const std::string text = write_daily_oura_record(d);
  EXPECT_NE(text.find(R"("heartrate":{"average_awake_bpm":null,"average_rest_bpm":null})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("calories":null)"), std::string::npos) << text;
  // Only readability is checked. The nulls come back as absent numbers, so the day read would not
  // equal the one written.
  EXPECT_TRUE(json::from_text<DailyOuraRecord>(text));
}

TEST(DailyOuraRecord, NamedWritersAppend) {
  // The opening bracket is there to show that the writers append to the string and do not replace
  // it. Separators are left to the caller.
  std::string out = "[";
  write_vo2_max_record(out, Vo2MaxRecord{});
  out += ',';
  write_spo2_percentage(out, Spo2Percentage{});
  out += ',';
  write_workout_record(out, WorkoutRecord{.calories = 350.0, .distance = 5000.0f});
  out += ']';
  EXPECT_EQ(out, R"([{"id":null,"day":null,"timestamp":null,"vo2_max":null},{"average":null},)"
                 R"({"id":null,"activity":null,"calories":350.0,"day":null,"distance":5000.0,"end_datetime":null,)"
                 R"("intensity":null,"label":null,"source":null,"start_datetime":null}])");
}

TEST(DailyOuraRecord, EmptyDayWritesAllKeysInOrder) {
  DailyOuraRecord d;
  // Absent records are written as null but the three lists as [], which matters because the reader
  // refuses null for a list.
  d.date = year(2024) / 3 / 5;
  d.created_at = sys_days(year(2024) / 3 / 5) + 8h;
  // The half second gives only synced_at a fraction, so both forms of a time appear in one text.
  d.synced_at = d.created_at + 500ms;
  EXPECT_EQ(write_daily_oura_record(d),
            R"({"date":"2024-03-05","activity":null,"cardiovascular_age":null,"readiness":null,"resilience":null,)"
            R"("sleep":null,"full_sleep":null,"spo2":null,"stress":null,"tag":[],"heartrate":null,"rest_mode":null,)"
            R"("session":[],"sleep_time":null,"vo2":null,"workout":[],"created_at":"2024-03-05T08:00:00Z",)"
            R"("synced_at":"2024-03-05T08:00:00.500Z"})");
}

// Has the date, the three lists and the two times, but no optional record. The first time carries
// an offset: 10:11:12+02:00 is the same instant as 08:11:12Z.
constexpr std::string_view minimal_row =
    R"({"date":"2024-03-05","tag":[],"session":[],"workout":[],"created_at":"2024-03-05T10:11:12+02:00","synced_at":"2024-03-05T08:11:12Z"})";

// Gives the minimal row with one member changed. The value is JSON text, so a string needs its own
// quotes. An empty value removes the member, whereas a value of two quote characters sets it to
// the empty string.
std::string row_with(std::string_view key, std::string_view value) {
  auto v = *json::parse(minimal_row);
  if (value.empty()) {
    v.erase(std::string(key));
  } else {
    v[std::string(key)] = *json::parse(value);
  }
  return json::write(v);
}

TEST(DailyOuraRecord, StoredRowMembers) {
  // A list that is null and a list that is missing fail with different messages, while an optional
  // record may be either. Records may also come as arrays by position, but with the exact length:
  // [61,null] reads as a heart rate and [61] does not. Blanks before the date's numbers and after
  // its end are accepted, other trailing text is not. Keys are case-sensitive, so "Date" is just
  // one more unknown key and is ignored.
  struct Row {
    std::string text;
    std::string error;  // empty: reads
  } rows[] = {
      {std::string(minimal_row), ""},
      {row_with("tag", "null"), "invalid type: null, expected a sequence"},
      {row_with("tag", ""), "missing field `tag`"},
      {row_with("session", ""), "missing field `session`"},
      {row_with("workout", "null"), "invalid type: null, expected a sequence"},
      {row_with("workout", "[null]"), "invalid type: null, expected struct WorkoutRecord"},
      {row_with("activity", "null"), ""},
      {row_with("activity", "5"), "invalid type: integer `5`, expected struct DailyActivityRecord"},
      {row_with("rest_mode", "5"), "invalid type: integer `5`, expected struct RestModePeriodRecord"},
      {row_with("vo2", R"(["a",null,null,1])"), ""},
      {row_with("heartrate", R"([61,null])"), ""},
      {row_with("heartrate", "[61]"), "invalid length 1, expected struct AggregatedHeartRate with 2 elements"},
      {row_with("heartrate", R"("x")"), R"(invalid type: string "x", expected struct AggregatedHeartRate)"},
      {row_with("date", "null"), "invalid type: null, expected a formatted date string"},
      {row_with("date", R"("2024-3-5x")"), "trailing input"},
      {row_with("date", R"("2024- 3- 5 ")"), ""},
      {row_with("date", R"("")"), "premature end of input"},
      {row_with("created_at", "null"), "invalid type: null, expected an RFC 3339 formatted date and time string"},
      {row_with("created_at", R"("")"), "premature end of input"},
      {row_with("synced_at", R"("2024-03-05 08:11:12 UTC")"), ""},
      {row_with("day_finalized", "false"), ""},
      {row_with("Date", R"("x")"), ""},
  };
  for (const auto& r : rows) {
    auto t = json::from_text<DailyOuraRecord>(r.text);
    // Each row takes both roads, which must agree on whether it reads and on the message.
    auto v = read_daily_oura_record_value(*json::parse(r.text));
    if (r.error.empty()) {
      EXPECT_THAT(t, IsOk()) << r.text;
      EXPECT_THAT(v, IsOk()) << r.text;
    } else {
      ASSERT_FALSE(t) << r.text;
      // The column depends on where the text reader stopped, so only the part before it is
      // compared; the value error has no position and is compared whole.
      EXPECT_THAT(t, HasError(StartsWith(r.error + " at line 1 column ")));
      ASSERT_FALSE(v) << r.text;
      EXPECT_EQ(v.error().text(), r.error);
    }
  }
  // Most members are missing here as well, but the second date is reported first, because it is
  // met before the reader can look for what is absent.
  auto twice = json::from_text<DailyOuraRecord>(R"({"date":"2024-03-05","date":"2024-03-06"})");
  EXPECT_THAT(twice, HasError(StartsWith("duplicate field `date` at line 1 column ")));
}

TEST(DailyOuraRecord, ArrayForm) {
  // The elements stand in the order in which the members are written, so the lists take places 10,
  // 13 and 16 and the two times come last.
  std::string eighteen = R"(["2024-03-05",null,null,null,null,null,null,null,null,[],null,null,[],null,null,[],)"
                         R"("2024-03-05T08:00:00Z","2024-03-05T08:00:00Z"])";
  EXPECT_TRUE(read_daily_oura_record_value(*json::parse(eighteen)));
  // Drops the closing bracket and adds one more element. Even a null is refused beyond the
  // eighteenth place, and the message differs from the one for an array that is too short.
  std::string nineteen = eighteen.substr(0, eighteen.size() - 1) + ",null]";
  EXPECT_EQ(read_daily_oura_record_value(*json::parse(nineteen)).error().text(), "invalid length 19, expected fewer elements in array");
  // Leaves out the second time, so the array ends before the last required member.
  std::string seventeen = R"(["2024-03-05",null,null,null,null,null,null,null,null,[],null,null,[],null,null,[],"2024-03-05T08:00:00Z"])";
  EXPECT_EQ(read_daily_oura_record_value(*json::parse(seventeen)).error().text(),
            "invalid length 17, expected struct DailyOuraRecord with 18 elements");
}

TEST(DailyOuraRecord, StoredRowsAsAList) {
  std::string answer = "[" + std::string(minimal_row) + "," + row_with("date", R"("2024-03-06")") + "]";
  auto rows = read_daily_oura_records_text(answer);
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[1].date, year(2024) / 3 / 6);
  // The answer has to be a list at the top; an empty object is not taken for an empty list.
  EXPECT_TRUE(read_daily_oura_records_text("{}").error().text().starts_with("invalid type: map, expected a sequence at line 1"));
}

// ---- neighbouring records

TEST(NeighbourRecords, SessionStateNames) {
  // Leading blanks are skipped before the name.
  EXPECT_EQ(identify_session_state(R"(  "active")"), SessionState::Active);
  // A state may also be a map with the name as its single key, and the value must then be null.
  EXPECT_EQ(identify_session_state(R"({"paused":null})"), SessionState::Paused);
  // Names are lower case only. The column is that of the closing quote, since the quoted word is
  // eight characters long.
  EXPECT_EQ(identify_session_state(R"("Active")").error().text(),
            "unknown variant `Active`, expected one of `active`, `paused`, `completed`, `cancelled` at line 1 column 8");
  EXPECT_TRUE(identify_session_state(R"({"paused":true})").error().text().starts_with("invalid type: boolean `true`"));
  // After the first pair only the closing brace may follow, so a second key fails even though its
  // value is null.
  EXPECT_TRUE(identify_session_state(R"({"paused":null,"x":null})").error().text().starts_with("expected value"));
  // A value of another kind where the name belongs is named, with the position after it.
  EXPECT_EQ(identify_session_state("null").error().text(), "invalid type: null, expected variant identifier at line 1 column 4");
  EXPECT_EQ(identify_session_state("5").error().text(), "invalid type: integer `5`, expected variant identifier at line 1 column 1");
  // The leading blank counts towards the column: one blank and four letters make 5.
  EXPECT_EQ(identify_session_state(" true").error().text(),
            "invalid type: boolean `true`, expected variant identifier at line 1 column 5");
  EXPECT_THAT(identify_session_state(""), HasError(StartsWith("EOF while parsing a value")));
  EXPECT_TRUE(identify_session_state("{1:null}").error().text().starts_with("invalid type"));
  EXPECT_EQ(json::to_text(SessionState::Cancelled), R"("cancelled")");
}

TEST(NeighbourRecords, HistorySyncedData) {
  // A count of zero is still written as a number and not left out or turned into null.
  EXPECT_EQ(write_history_synced_data({year(2024) / 3 / 5, year(2025) / 12 / 31, 0}),
            R"({"start":"2024-03-05","end":"2025-12-31","imported_days":0})");
}

TEST(NeighbourRecords, StoredDateRows) {
  // A row may be an object, whose other members are ignored, or an array holding just the date.
  // Blanks around the list are allowed.
  auto rows = read_row_list_text(R"( [{"date":"2024-03-05","x":[1]},["2024-03-06"]] )");
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[1].date, year(2024) / 3 / 6);
  EXPECT_TRUE(read_row_list_text("[]")->empty());
  // One bad row fails the whole list, even after two good ones. A surplus array element is
  // reported as trailing characters here, while the value reader speaks of an invalid length. The
  // same words are used for anything after the closing bracket of the list.
  struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"[{}]", "missing field `date`"},
      {R"([{"date":null}])", "invalid type: null, expected a formatted date string"},
      {"[[]]", "invalid length 0, expected struct Row with 1 element"},
      {R"([["2024-03-05","x"]])", "trailing characters"},
      {R"([{"date":"2024-03-05","date":"2024-03-05"}])", "duplicate field `date`"},
      {R"([{"date":"2024-03-05"},{"date":"2024-03-06"},5])", "invalid type: integer `5`, expected struct Row"},
      {R"({"date":"2024-03-05"})", "invalid type: map, expected a sequence"},
      {"[] []", "trailing characters"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& b : bad) {
    auto r = read_row_list_text(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_THAT(r, HasError(StartsWith(std::string(b.error) + " at line 1 column "))) << b.text;
  }
}

TEST(NeighbourRecords, AggregatedHeartRateValue) {
  // A null value reads successfully as no heart rate, so the result holds an optional and has two
  // layers to unwrap.
  EXPECT_EQ(*read_aggregated_heart_rate_value(json::Value()), std::nullopt);
  auto both = read_aggregated_heart_rate_value(*json::parse("[61,52.5]"));
  // Tests both layers, that the read succeeded and that a record is there, before the double
  // dereference below.
  ASSERT_TRUE(both && *both);
  EXPECT_EQ(**both, (AggregatedHeartRate{61.0f, 52.5f}));
  // A null for one average leaves only that average empty; the record itself is still present.
  EXPECT_EQ((*read_aggregated_heart_rate_value(*json::parse("[61,null]")))->average_rest_bpm, std::nullopt);
  EXPECT_EQ(read_aggregated_heart_rate_value(*json::parse("[1,2,3]")).error().text(),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_aggregated_heart_rate_value(*json::parse(R"({"average_awake_bpm":"x"})")).error().text(),
            R"(invalid type: string "x", expected f32)");
}

TEST(NeighbourRecords, StoredDatesTolerateBlanksBeforeDashesAndAtTheEnd) {
  // One expected day for three readers: the single date, the list of rows and the full record have
  // to accept the same loose spacing.
  const Date want = std::chrono::year(2024) / 3 / 5;
  auto from_value = read_row_date(json::Value("2024 -03 -05 "));
  ASSERT_THAT(from_value, IsOk());
  EXPECT_EQ(*from_value, want);
  // Here a blank also follows the second dash, so blanks are accepted on either side of it.
  auto rows = read_row_list_text(R"([{"date":"2024 -03 - 05"}])");
  ASSERT_THAT(rows, IsOk());
  EXPECT_EQ(rows->front().date, want);
  auto day = json::from_text<DailyOuraRecord>(
      R"({"date":"2024 -03 -05","tag":[],"session":[],"workout":[],"created_at":"2024-03-05T00:00:00Z",)"
      R"("synced_at":"2024-03-05T00:00:00Z"})");
  ASSERT_THAT(day, IsOk());
  EXPECT_EQ(day->date, want);
  // Text after a complete date and a wrong character where a dash belongs are two different
  // errors.
  EXPECT_EQ(read_row_date(json::Value("2024-03-05x")).error().text(), "trailing input");
  EXPECT_EQ(read_row_date(json::Value("2024_03-05")).error().text(), "input contains invalid characters");
}

}  // namespace
}  // namespace halvo::oura
