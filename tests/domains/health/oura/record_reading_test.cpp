// Every Oura record type read from a value and from text: object and array forms, missing,
// null and ill-typed fields, and what is written back.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "domains/health/oura/records/oura_records.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

// The two ways a record is read. The value road parses the input into a JSON value first and
// converts that; the text road reads the record straight from the characters. They agree on most
// inputs but differ on repeated keys, on which of two errors is met first, on arrays that are too
// long, and in that only the text road says where it stopped.
enum class Road { value, text };

// "ok <written text>" or "error <message>".
template <class T>
std::string run(std::string_view input, Road road) {
  // Both branches fill the same result, so the reporting below is shared and a difference between
  // the roads can only come from the reading itself.
  Result<T> r;
  if (road == Road::value) {
    auto v = json::parse(input);
    // Input that is no JSON gets a prefix of its own. It matches neither "ok" nor "error", so a
    // malformed table entry fails its test instead of passing for a refused record.
    if (!v) return "unparsable " + v.error().text();
    // By now the value has settled repeated keys and key order. {"efficiency":1,"efficiency":2}
    // arrives holding only 2, and {"stress_high":1.5,"day":""} is visited with day first, so its
    // error is the empty date and not the float.
    r = json::from_value<T>(*v);
  } else {
    // Here the keys are met as they are written. The same {"stress_high":1.5,"day":""} stops at
    // the float before day is seen, and a second "efficiency" is refused as a duplicate field.
    r = json::from_text<T>(input);
  }
  if (!r) return "error " + r.error().text();
  // Writing the record back shows in one string what was read and how it is written: absent fields
  // as null, whole floats with a decimal (41 becomes 41.0), and parsed date-times in UTC (08:30 at
  // +02:00 becomes 06:30:00Z).
  return "ok " + json::to_text(*r);
}

// One row of the table below: an input, the reader for its record type, and the outcome wanted on
// each road.
struct Case {
  // Used in failure messages and, with its index added, as the name of the test, so two rows may
  // share a text.
  const char* what;
  // A plain function pointer to one instance of run. It hides the record type, which lets rows for
  // different records stand in one array.
  std::string (*read)(std::string_view, Road);
  std::string input;
  std::string expected;       // "ok ..." or "error ..." on the value road
  // Empty means that expected holds on both roads. The mark is free for this because run starts
  // each of its results with a word and so never returns an empty string.
  std::string text_expected;  // the text road when it differs (without the position)
};

// Names the reader of a row by its record type. It is undefined again right after the table.
#define OURA(T) &run<T>

// The written sleep period and session whose only value is their kind (a JSON text or null).
std::string sleep_of_kind(std::string_view kind) {
  // The kind is pasted in as raw JSON, so the caller brings the quotes: R"("long_sleep")" for a
  // text, "null" for none. It can simply be appended because sleep_type is the last of the 28 keys
  // written.
  return std::string(R"(ok {"id":null,"average_breath":null,"average_heart_rate":null,"average_hrv":null,"awake_time":null,"bedtime_end":null,"bedtime_start":null,"day":null,"deep_sleep_duration":null,"efficiency":null,"heart_rate":null,"hrv":null,"latency":null,"light_sleep_duration":null,"low_battery_alert":null,"lowest_heart_rate":null,"movement_30_sec":null,"period":null,"readiness":null,"readiness_score_delta":null,"rem_sleep_duration":null,"restless_periods":null,"sleep_phase_5_min":null,"sleep_score_delta":null,"sleep_algorithm_version":null,"time_in_bed":null,"total_sleep_duration":null,"sleep_type":)") +
         std::string(kind) + "}";
}
std::string session_of_kind(std::string_view kind) {
  // session_type is the fifth of nine keys, so the expected text is split around it. As above, the
  // kind must arrive as finished JSON, with its quotes.
  return std::string(R"(ok {"id":null,"day":null,"start_datetime":null,"end_datetime":null,"session_type":)") +
         std::string(kind) + R"(,"heart_rate":null,"heart_rate_variability":null,"mood":null,"motion_count":null})";
}

// In an object an absent key reads as null, but an array may only leave out trailing fields that
// have a default. Otherwise the error gives the index of the first field that cannot be filled,
// not the length of the array. ["x"] as a Vo2MaxRecord fills id; day (1) and timestamp (2) have
// defaults, vo2_max (3) has none, hence "invalid length 3" for an array of one. Keep this in mind
// when adding a field: its place and its default change the numbers expected here.
const Case cases[] = {
    // --- the rules every record follows
    {"empty object", OURA(Vo2MaxRecord), "{}", R"(ok {"id":null,"day":null,"timestamp":null,"vo2_max":null})", ""},
    {"unknown and miscased keys", OURA(Vo2MaxRecord), R"({"Day":"x","vo2Max":1,"extra":{"a":[1,{"b":[]}]},"vo2_max":41})",
     R"(ok {"id":null,"day":null,"timestamp":null,"vo2_max":41.0})", ""},
    {"short array at a field without default", OURA(Vo2MaxRecord), R"(["x"])",
     "error invalid length 3, expected struct Vo2MaxRecord with 4 elements", ""},
    {"empty array", OURA(Vo2MaxRecord), "[]", "error invalid length 0, expected struct Vo2MaxRecord with 4 elements", ""},
    {"full array", OURA(Vo2MaxRecord), R"(["a","2024-01-05","2024-01-15T08:30:00+02:00",40.5])",
     R"(ok {"id":"a","day":"2024-01-05","timestamp":"2024-01-15T06:30:00Z","vo2_max":40.5})", ""},
    {"long array", OURA(Vo2MaxRecord), "[null,null,null,null,null]", "error invalid length 5, expected fewer elements in array",
     "error trailing characters"},
    {"record as a string", OURA(Vo2MaxRecord), R"("x")", R"(error invalid type: string "x", expected struct Vo2MaxRecord)", ""},
    {"record as null", OURA(Vo2MaxRecord), "null", "error invalid type: null, expected struct Vo2MaxRecord", ""},

    // --- heart rate, SpO2, cardiovascular age
    {"heart-rate event", OURA(HeartRateEvent), R"({"bpm":61,"source":"rest","timestamp":"2024-03-01T04:15:00+01:00"})",
     R"(ok {"bpm":61,"source":"rest","timestamp":"2024-03-01T03:15:00Z"})", ""},
    // Date-times of the years 0000 to 9999 are held to the nanosecond; past 9999 they are refused.
    {"event in 2300", OURA(HeartRateEvent), R"({"bpm":61,"source":"rest","timestamp":"2300-01-01T00:00:00Z"})",
     R"(ok {"bpm":61,"source":"rest","timestamp":"2300-01-01T00:00:00Z"})", ""},
    {"event in 1600", OURA(HeartRateEvent), R"([61,"rest","1600-02-29T12:00:00+01:00"])",
     R"(ok {"bpm":61,"source":"rest","timestamp":"1600-02-29T11:00:00Z"})", ""},
    {"event at the last instant", OURA(HeartRateEvent), R"({"timestamp":"9999-12-31T23:59:59.999999999+00:00"})",
     R"(ok {"bpm":null,"source":null,"timestamp":"9999-12-31T23:59:59.999999999Z"})", ""},
    {"event in year 1", OURA(HeartRateEvent), R"({"timestamp":"0001-01-01T00:00:00Z"})",
     R"(ok {"bpm":null,"source":null,"timestamp":"0001-01-01T00:00:00Z"})", ""},
    {"event past 9999", OURA(HeartRateEvent), R"({"timestamp":"10000-01-01T00:00:00Z"})",
     "error input contains invalid characters", ""},
    {"bpm as a float", OURA(HeartRateEvent), R"({"bpm":61.0})", "error invalid type: floating point `61.0`, expected i32", ""},
    {"bpm as a string", OURA(HeartRateEvent), R"({"bpm":"61"})", R"(error invalid type: string "61", expected i32)", ""},
    {"bpm beyond i32", OURA(HeartRateEvent), R"({"bpm":2147483648})", "error invalid value: integer `2147483648`, expected i32",
     ""},
    {"event without timestamp element", OURA(HeartRateEvent), R"([61,"rest"])",
     R"(ok {"bpm":61,"source":"rest","timestamp":null})", ""},
    {"event of one element", OURA(HeartRateEvent), "[61]",
     "error invalid length 1, expected struct HeartRateEvent with 3 elements", ""},
    {"spo2 of one element", OURA(DailySpo2Record), R"(["x"])",
     "error invalid length 2, expected struct DailySpo2Record with 4 elements", ""},
    {"spo2 percentage empty", OURA(DailySpo2Record), R"({"spo2_percentage":{},"breathing_disturbance_index":12})",
     R"(ok {"id":null,"day":null,"spo2_percentage":{"average":null},"breathing_disturbance_index":12.0})", ""},
    {"spo2 percentage as a number", OURA(DailySpo2Record), R"({"spo2_percentage":5})",
     "error invalid type: integer `5`, expected struct Spo2Percentage", ""},
    {"spo2 percentage array", OURA(Spo2Percentage), "[]", "error invalid length 0, expected struct Spo2Percentage with 1 element",
     ""},
    {"cardiovascular age array", OURA(DailyCardiovascularAgeRecord), "[null,35]", R"(ok {"day":null,"vascular_age":35.0})", ""},
    {"cardiovascular age date only", OURA(DailyCardiovascularAgeRecord), R"(["2024-01-01"])",
     "error invalid length 1, expected struct DailyCardiovascularAgeRecord with 2 elements", ""},
    {"vascular age as a string", OURA(DailyCardiovascularAgeRecord), R"({"vascular_age":"41"})",
     R"(error invalid type: string "41", expected f32)", ""},

    // --- readiness and sleep scores
    {"readiness score 85.0", OURA(DailyReadinessRecord), R"({"score":85.0})",
     "error invalid type: floating point `85.0`, expected i32", ""},
    {"readiness score 8.5e1", OURA(DailyReadinessRecord), R"({"score":8.5e1})",
     "error invalid type: floating point `85.0`, expected i32", ""},
    {"readiness score too large", OURA(DailyReadinessRecord), R"({"score":3000000000})",
     "error invalid value: integer `3000000000`, expected i32", ""},
    {"readiness negative score, integer deviation, empty timestamp", OURA(DailyReadinessRecord),
     R"({"score":-1,"temperature_deviation":-1,"timestamp":""})",
     R"(ok {"id":null,"contributors":null,"day":null,"score":-1,"temperature_deviation":-1.0,"temperature_trend_deviation":null,"timestamp":null})",
     ""},
    {"deviation beyond f32 written as null", OURA(DailyReadinessRecord), R"({"temperature_deviation":1e39})",
     R"(ok {"id":null,"contributors":null,"day":null,"score":null,"temperature_deviation":null,"temperature_trend_deviation":null,"timestamp":null})",
     ""},
    {"deviation as a string", OURA(DailyReadinessRecord), R"({"temperature_deviation":"1"})",
     R"(error invalid type: string "1", expected f32)", ""},
    {"timestamp with offset", OURA(DailyReadinessRecord), R"({"timestamp":"2024-03-01T07:30:00+02:00"})",
     R"(ok {"id":null,"contributors":null,"day":null,"score":null,"temperature_deviation":null,"temperature_trend_deviation":null,"timestamp":"2024-03-01T05:30:00Z"})",
     ""},
    {"timestamp as a bare date", OURA(DailyReadinessRecord), R"({"timestamp":"2024-03-01"})", "error premature end of input", ""},
    {"day empty", OURA(DailyReadinessRecord), R"({"day":""})", "error premature end of input", ""},
    {"contributors empty object", OURA(DailyReadinessRecord), R"({"contributors":{"score":7}})",
     R"(ok {"id":null,"contributors":{"activity_balance":null,"body_temperature":null,"hrv_balance":null,"previous_day_activity":null,"previous_night":null,"recovery_index":null,"resting_heart_rate":null,"sleep_balance":null},"day":null,"score":null,"temperature_deviation":null,"temperature_trend_deviation":null,"timestamp":null})",
     ""},
    {"contributors empty array", OURA(DailyReadinessRecord), R"({"contributors":[]})",
     "error invalid length 0, expected struct ReadinessContributors with 8 elements", ""},
    {"contributors as a string", OURA(DailyReadinessRecord), R"({"contributors":"x"})",
     R"(error invalid type: string "x", expected struct ReadinessContributors)", ""},
    {"readiness array of two", OURA(DailyReadinessRecord), R"(["a",null])",
     "error invalid length 3, expected struct DailyReadinessRecord with 7 elements", ""},
    {"readiness array of six", OURA(DailyReadinessRecord), R"(["a",null,"2024-05-01",80,0.5,-0.25])",
     R"(ok {"id":"a","contributors":null,"day":"2024-05-01","score":80,"temperature_deviation":0.5,"temperature_trend_deviation":-0.25,"timestamp":null})",
     ""},
    {"readiness array of eight", OURA(DailyReadinessRecord), "[null,null,null,null,null,null,null,null]",
     "error invalid length 8, expected fewer elements in array", "error trailing characters"},
    {"sleep array of two", OURA(DailySleepRecord), R"(["a",null])",
     "error invalid length 3, expected struct DailySleepRecord with 5 elements", ""},
    {"sleep contributors as an array", OURA(DailySleepRecord), R"({"contributors":[1,2,3,4,5,6,7]})",
     R"(ok {"id":null,"contributors":{"deep_sleep":1,"efficiency":2,"latency":3,"rem_sleep":4,"restfulness":5,"timing":6,"total_sleep":7},"day":null,"score":null,"timestamp":null})",
     ""},
    {"repeated key: value keeps the last, text refuses", OURA(SleepContributors), R"({"efficiency":1,"efficiency":2})",
     R"(ok {"deep_sleep":null,"efficiency":2,"latency":null,"rem_sleep":null,"restfulness":null,"timing":null,"total_sleep":null})",
     "error duplicate field `efficiency`"},
    {"snapshot of a daily readiness", OURA(ReadinessSnapshot),
     R"({"id":"x","day":"2024-01-01","timestamp":"bad","score":82,"contributors":null})",
     R"(ok {"contributors":null,"score":82,"temperature_deviation":null,"temperature_trend_deviation":null})", ""},
    {"snapshot array of three", OURA(ReadinessSnapshot), "[null,82,-0.25]",
     "error invalid length 3, expected struct ReadinessSnapshot with 4 elements", ""},
    {"snapshot array of four", OURA(ReadinessSnapshot), "[null,82,-0.25,0.1]",
     R"(ok {"contributors":null,"score":82,"temperature_deviation":-0.25,"temperature_trend_deviation":0.1})", ""},

    // --- resilience and stress
    {"resilience of one element", OURA(DailyResilienceRecord), R"(["a"])",
     "error invalid length 2, expected struct DailyResilienceRecord with 4 elements", ""},
    {"resilience with nested array and stray stress", OURA(DailyResilienceRecord),
     R"(["a","2024-05-01",[85,85.25,1e39],"solid"])",
     R"(ok {"id":"a","day":"2024-05-01","contributors":{"sleep_recovery":85.0,"daytime_recovery":85.25,"stress":null},"level":"solid"})",
     ""},
    {"resilience contributors of two", OURA(DailyResilienceRecord), R"({"contributors":[1,2],"stress":1})",
     "error invalid length 2, expected struct ResilienceContributors with 3 elements", ""},
    {"level as a number", OURA(DailyResilienceRecord), R"({"level":1})", "error invalid type: integer `1`, expected a string",
     ""},
    {"stress of five elements", OURA(DailyStressRecord), R"(["a","2024-05-01",3600,1,""])",
     R"(ok {"id":"a","day":"2024-05-01","stress_high":3600,"recovery_high":1,"day_summary":"","timestamp":null})", ""},
    {"stress of two elements", OURA(DailyStressRecord), R"(["a","2024-05-01"])",
     "error invalid length 2, expected struct DailyStressRecord with 6 elements", ""},
    {"stress_high 3600.0", OURA(DailyStressRecord), R"({"stress_high":3600.0})",
     "error invalid type: floating point `3600.0`, expected i32", ""},
    {"value road takes keys in byte order", OURA(DailyStressRecord), R"({"stress_high":1.5,"day":""})",
     "error premature end of input", "error invalid type: floating point `1.5`, expected i32"},

    // --- tags
    {"tag of five elements", OURA(EnhancedTagRecord), R"(["a","b","c","d","2024-05-01"])",
     "error invalid length 6, expected struct EnhancedTagRecord with 8 elements", ""},
    {"tag of eight nulls", OURA(EnhancedTagRecord), "[null,null,null,null,null,null,null,null]",
     R"(ok {"id":null,"tag_type_code":null,"start_time":null,"end_time":null,"start_day":null,"end_day":null,"comment":null,"custom_name":null})",
     ""},
    {"tag times kept as text", OURA(EnhancedTagRecord), R"({"start_time":"not a time","end_time":"","tag_type":"x"})",
     R"(ok {"id":null,"tag_type_code":null,"start_time":"not a time","end_time":"","start_day":null,"end_day":null,"comment":null,"custom_name":null})",
     ""},
    {"tag day as a number", OURA(EnhancedTagRecord), R"({"start_day":2024})",
     "error invalid type: integer `2024`, expected a string", ""},

    // --- sleep periods
    {"type names the kind of sleep", OURA(FullSleepRecord), R"({"type":"long_sleep","average_hrv":45,"low_battery_alert":false})",
     R"(ok {"id":null,"average_breath":null,"average_heart_rate":null,"average_hrv":45.0,"awake_time":null,"bedtime_end":null,"bedtime_start":null,"day":null,"deep_sleep_duration":null,"efficiency":null,"heart_rate":null,"hrv":null,"latency":null,"light_sleep_duration":null,"low_battery_alert":false,"lowest_heart_rate":null,"movement_30_sec":null,"period":null,"readiness":null,"readiness_score_delta":null,"rem_sleep_duration":null,"restless_periods":null,"sleep_phase_5_min":null,"sleep_score_delta":null,"sleep_algorithm_version":null,"time_in_bed":null,"total_sleep_duration":null,"sleep_type":"long_sleep"})",
     ""},
    // The own key wins where it holds a value; `type` fills it where it is absent or null,
    // in any order; only a key given twice is a duplicate.
    {"sleep kind under both keys", OURA(FullSleepRecord), R"({"sleep_type":"long_sleep","type":"late_nap"})",
     sleep_of_kind(R"("long_sleep")"), ""},
    {"sleep kind under both keys, type first", OURA(FullSleepRecord), R"({"type":"late_nap","sleep_type":"long_sleep"})",
     sleep_of_kind(R"("long_sleep")"), ""},
    {"sleep kind null and type after it", OURA(FullSleepRecord), R"({"sleep_type":null,"type":"long_sleep"})",
     sleep_of_kind(R"("long_sleep")"), ""},
    {"sleep kind type and null after it", OURA(FullSleepRecord), R"({"type":"long_sleep","sleep_type":null})",
     sleep_of_kind(R"("long_sleep")"), ""},
    {"sleep kind both null", OURA(FullSleepRecord), R"({"type":null,"sleep_type":null})", sleep_of_kind("null"), ""},
    {"sleep kind an empty text beats type", OURA(FullSleepRecord), R"({"type":"rest","sleep_type":""})",
     sleep_of_kind(R"("")"), ""},
    {"sleep kind beside a type of another kind", OURA(FullSleepRecord), R"({"type":5,"sleep_type":"long_sleep"})",
     sleep_of_kind(R"("long_sleep")"), ""},
    {"sleep type of another kind alone", OURA(FullSleepRecord), R"({"type":5,"sleep_type":null})",
     "error invalid type: integer `5`, expected a string", ""},
    {"sleep kind twice", OURA(FullSleepRecord), R"({"sleep_type":"a","type":"b","sleep_type":"c"})",
     sleep_of_kind(R"("c")"), "error duplicate field `sleep_type`"},
    {"sleep type twice", OURA(FullSleepRecord), R"({"type":"a","sleep_type":null,"type":"b"})",
     sleep_of_kind(R"("b")"), "error duplicate field `type`"},
    {"low battery alert as 0", OURA(FullSleepRecord), R"({"low_battery_alert":0})",
     "error invalid type: integer `0`, expected a boolean", ""},
    {"total sleep 27000.0", OURA(FullSleepRecord), R"({"total_sleep_duration":27000.0})",
     "error invalid type: floating point `27000.0`, expected i32", ""},
    {"readiness as a number", OURA(FullSleepRecord), R"({"readiness":80})",
     "error invalid type: integer `80`, expected struct ReadinessSnapshot", ""},
    {"error inside the snapshot", OURA(FullSleepRecord), R"({"readiness":{"score":"x"}})",
     R"(error invalid type: string "x", expected i32)", ""},
    {"sleep period of seven elements", OURA(FullSleepRecord), "[null,null,null,null,null,null,null]",
     "error invalid length 8, expected struct FullSleepRecord with 28 elements", ""},
    {"movement as a number", OURA(FullSleepRecord), R"({"movement_30_sec":1112})",
     "error invalid type: integer `1112`, expected a string", ""},

    // --- sample series
    {"measurement set", OURA(MeasurementSet), R"({"interval":300,"items":[55,null,57.5,1234.56789],"timestamp":"2024-01-01T00:00:00+02:00"})",
     R"(ok {"interval":300.0,"items":[55.0,null,57.5,1234.5679],"timestamp":"2024-01-01T00:00:00+02:00"})", ""},
    {"session data set", OURA(SessionDataSet), R"({"interval":300,"items":[55,null,57.5,1234.56789],"timestamp":""})",
     R"(ok {"interval":300.0,"items":[55.0,null,57.5,1234.56789],"timestamp":""})", ""},
    {"met data keeps a null sample", OURA(ActivityMetData), R"({"interval":300,"items":[55,null,0.9]})",
     R"(ok {"interval":300.0,"items":[55.0,null,0.9],"timestamp":null})", ""},
    {"met data refuses a sample beyond f32", OURA(ActivityMetData), R"({"items":[1,1e39]})",
     "error invalid value: floating point `1e39`, expected f32", ""},
    {"met data", OURA(ActivityMetData), R"([60,[1.5,2,1234.56789],"any text"])",
     R"(ok {"interval":60.0,"items":[1.5,2.0,1234.5679],"timestamp":"any text"})", ""},
    {"met data of two elements", OURA(ActivityMetData), "[60,[1.5,2]]",
     "error invalid length 2, expected struct ActivityMetData with 3 elements", ""},
    {"items as a number", OURA(MeasurementSet), R"({"items":5})", "error invalid type: integer `5`, expected a sequence", ""},
    {"items with a string", OURA(SessionDataSet), R"({"items":[1,"x"]})", R"(error invalid type: string "x", expected f64)", ""},
    {"empty items stay a list", OURA(MeasurementSet), R"({"items":[]})", R"(ok {"interval":null,"items":[],"timestamp":null})",
     ""},
    {"series timestamp as a number", OURA(SessionDataSet), R"({"timestamp":1})",
     "error invalid type: integer `1`, expected a string", ""},
    {"series as a boolean", OURA(SessionRecord), R"({"heart_rate":true})",
     "error invalid type: boolean `true`, expected struct SessionDataSet", ""},

    // --- daily activity
    {"activity contributors of five", OURA(DailyActivityRecord), R"({"contributors":[1,2,3,4,5]})",
     "error invalid length 5, expected struct ActivityContributors with 6 elements", ""},
    {"activity met with a null sample", OURA(DailyActivityRecord), R"({"steps":-3,"met":{"items":[null,1.5]}})",
     R"(ok {"id":null,"class_5_min":null,"score":null,"active_calories":null,"average_met_minutes":null,"contributors":null,"equivalent_walking_distance":null,"high_activity_met_minutes":null,"high_activity_time":null,"inactivity_alerts":null,"low_activity_met_minutes":null,"low_activity_time":null,"medium_activity_met_minutes":null,"medium_activity_time":null,"met":{"interval":null,"items":[null,1.5],"timestamp":null},"meters_to_target":null,"non_wear_time":null,"resting_time":null,"sedentary_met_minutes":null,"sedentary_time":null,"steps":-3,"target_calories":null,"target_meters":null,"total_calories":null,"day":null,"timestamp":null})",
     ""},
    {"steps 12000.0", OURA(DailyActivityRecord), R"({"steps":12000.0})",
     "error invalid type: floating point `12000.0`, expected i32", ""},

    // --- sessions
    {"session of one string", OURA(SessionRecord), R"(["x"])",
     "error invalid length 2, expected struct SessionRecord with 9 elements", ""},
    {"session kind under type", OURA(SessionRecord), R"({"type":"breathing","start_datetime":"whenever"})",
     R"(ok {"id":null,"day":null,"start_datetime":"whenever","end_datetime":null,"session_type":"breathing","heart_rate":null,"heart_rate_variability":null,"mood":null,"motion_count":null})",
     ""},
    {"session kind under its own key", OURA(SessionRecord), R"(["x",null,null,null,"nap",null,null,null,null])",
     R"(ok {"id":"x","day":null,"start_datetime":null,"end_datetime":null,"session_type":"nap","heart_rate":null,"heart_rate_variability":null,"mood":null,"motion_count":null})",
     ""},
    {"session kind under both keys", OURA(SessionRecord), R"({"session_type":"nap","type":"rest"})",
     session_of_kind(R"("nap")"), ""},
    {"session kind under both keys, type first", OURA(SessionRecord), R"({"type":"rest","session_type":"nap"})",
     session_of_kind(R"("nap")"), ""},
    {"session kind null beside type", OURA(SessionRecord), R"({"type":"breathing","session_type":null})",
     session_of_kind(R"("breathing")"), ""},
    {"session kind twice", OURA(SessionRecord), R"({"session_type":"a","session_type":"b","type":"c"})",
     session_of_kind(R"("b")"), "error duplicate field `session_type`"},

    // --- rest mode
    {"rest mode of four elements", OURA(RestModePeriodRecord), "[null,null,null,null]",
     "error invalid length 5, expected struct RestModePeriodRecord with 6 elements", ""},
    {"rest mode of one element", OURA(RestModePeriodRecord), R"(["a"])",
     "error invalid length 2, expected struct RestModePeriodRecord with 6 elements", ""},
    {"null episode", OURA(RestModePeriodRecord), R"({"episodes":[null]})",
     "error invalid type: null, expected struct RestModeEpisode", ""},
    {"episodes as a number", OURA(RestModePeriodRecord), R"({"episodes":1})",
     "error invalid type: integer `1`, expected a sequence", ""},
    {"episodes in both forms", OURA(RestModePeriodRecord),
     R"({"episodes":[[["a","b"]],{"tags":[],"timestamp":"2024-01-15T07:30:00.5+02:00"},{"timestamp":""}]})",
     R"(ok {"id":null,"end_day":null,"end_time":null,"episodes":[{"tags":["a","b"],"timestamp":null},{"tags":[],"timestamp":"2024-01-15T05:30:00.500Z"},{"tags":null,"timestamp":null}],"start_day":null,"start_time":null})",
     ""},
    {"tag list with a null", OURA(RestModeEpisode), R"({"tags":["a",null]})", "error invalid type: null, expected a string", ""},
    {"episode without seconds", OURA(RestModeEpisode), R"({"timestamp":"2024-01-15T07:30+02:00"})",
     "error input contains invalid characters", ""},
    {"empty episode array", OURA(RestModeEpisode), "[]",
     "error invalid length 0, expected struct RestModeEpisode with 2 elements", ""},

    // --- workouts
    {"workout of three elements", OURA(WorkoutRecord), R"(["a","run",250])",
     "error invalid length 4, expected struct WorkoutRecord with 10 elements", ""},
    {"workout numbers", OURA(WorkoutRecord), R"({"calories":350,"distance":5000,"type":{"x":1}})",
     R"(ok {"id":null,"activity":null,"calories":350.0,"day":null,"distance":5000.0,"end_datetime":null,"intensity":null,"label":null,"source":null,"start_datetime":null})",
     ""},
    {"workout label twice", OURA(WorkoutRecord), R"({"label":"a","label":"b"})",
     R"(ok {"id":null,"activity":null,"calories":null,"day":null,"distance":null,"end_datetime":null,"intensity":null,"label":"b","source":null,"start_datetime":null})",
     "error duplicate field `label`"},
    {"calories as a string", OURA(WorkoutRecord), R"({"calories":"250"})", R"(error invalid type: string "250", expected f64)",
     ""},

    // --- sleep time
    {"bedtime empty object", OURA(SleepTimeRecord), R"({"optimal_bedtime":{}})",
     R"(ok {"id":null,"day":null,"optimal_bedtime":{"day_tz":null,"start_offset":null,"end_offset":null},"recommendation":null,"status":null})",
     ""},
    {"bedtime as an array", OURA(SleepTimeRecord), R"({"optimal_bedtime":[-7200,3600,7200],"status":""})",
     R"(ok {"id":null,"day":null,"optimal_bedtime":{"day_tz":-7200,"start_offset":3600,"end_offset":7200},"recommendation":null,"status":""})",
     ""},
    {"bedtime of two", OURA(SleepTimeRecord), R"({"optimal_bedtime":[-7200,3600]})",
     "error invalid length 2, expected struct OptimalBedtime with 3 elements", ""},
    {"bedtime as a text", OURA(SleepTimeRecord), R"({"optimal_bedtime":"x"})",
     R"(error invalid type: string "x", expected struct OptimalBedtime)", ""},
    {"offset at the i32 ends", OURA(OptimalBedtime), R"({"start_offset":-2147483648})",
     R"(ok {"day_tz":null,"start_offset":-2147483648,"end_offset":null})", ""},
    {"offset beyond i32", OURA(OptimalBedtime), R"({"day_tz":3000000000})",
     "error invalid value: integer `3000000000`, expected i32", ""},
    {"sleep time of one element", OURA(SleepTimeRecord), R"(["a"])",
     "error invalid length 2, expected struct SleepTimeRecord with 5 elements", ""},

    // --- the date and date-time forms
    {"date with short fields", OURA(Vo2MaxRecord), R"({"day":"2024-1-5"})",
     R"(ok {"id":null,"day":"2024-01-05","timestamp":null,"vo2_max":null})", ""},
    {"date out of range", OURA(Vo2MaxRecord), R"({"day":"2024-02-30"})", "error input is out of range", ""},
    {"month out of range", OURA(Vo2MaxRecord), R"({"day":"2024-13-01"})", "error input is out of range", ""},
    {"date with slashes", OURA(Vo2MaxRecord), R"({"day":"2024/01/05"})", "error input contains invalid characters", ""},
    {"date with a time", OURA(Vo2MaxRecord), R"({"day":"2024-01-05T00:00:00"})", "error trailing input", ""},
    {"date as a number", OURA(Vo2MaxRecord), R"({"day":2024})", "error invalid type: integer `2024`, expected a string", ""},
    {"date-time with blank and small z", OURA(Vo2MaxRecord), R"({"timestamp":"2024-01-15 07:30:00z"})",
     R"(ok {"id":null,"day":null,"timestamp":"2024-01-15T07:30:00Z","vo2_max":null})", ""},
    {"date-time with microseconds", OURA(Vo2MaxRecord), R"({"timestamp":"2024-01-15T07:30:00.000001Z"})",
     R"(ok {"id":null,"day":null,"timestamp":"2024-01-15T07:30:00.000001Z","vo2_max":null})", ""},
    {"date-time without offset", OURA(Vo2MaxRecord), R"({"timestamp":"2024-01-15T07:30:00"})", "error premature end of input",
     ""},
    {"date-time with trailing text", OURA(Vo2MaxRecord), R"({"timestamp":"2024-01-15T07:30:00Z later"})",
     "error trailing input", ""},
    {"date-time as a number", OURA(Vo2MaxRecord), R"({"timestamp":2024})",
     "error invalid type: integer `2024`, expected a string", ""},
};

#undef OURA

// Carries one table row into each test. The instantiated suite runs as Oura/RecordReading, so it
// stays apart from the plain TEST(RecordReading, ...) cases further down, which do not use this
// class.
class RecordReading : public ::testing::TestWithParam<Case> {};

// Runs one row through both roads. The value road must match its expected text exactly; the text
// road is held to its own text where the row has one, and an error there is compared only up to
// its position.
TEST_P(RecordReading, BothRoads) {
  const Case& c = GetParam();
  EXPECT_EQ(c.read(c.input, Road::value), c.expected) << c.what << " (value road)";
  // Both sides of the choice are const strings inside the same row, so the reference binds to the
  // row itself and no temporary is involved.
  const std::string& want = c.text_expected.empty() ? c.expected : c.text_expected;
  std::string got = c.read(c.input, Road::text);
  if (want.starts_with("error ")) {
    // The text road adds where the reader stood.
    ASSERT_TRUE(got.starts_with(want + " at line 1 column ")) << c.what << " (text road): " << got;
  } else {
    // A successful read has no position to add, so the whole written record must match, as on the
    // value road.
    EXPECT_EQ(got, want) << c.what << " (text road)";
  }
}

// Builds the test names. GoogleTest accepts only ASCII letters, digits and underscores in them and
// needs each to be unique, while the row texts hold blanks, commas and dots.
INSTANTIATE_TEST_SUITE_P(Oura, RecordReading, ::testing::ValuesIn(cases), [](const auto& info) {
  std::string n;
  // The cast is needed because isalnum is undefined for a negative char, which a byte beyond ASCII
  // can be. Characters other than letters and digits become an underscore.
  for (char ch : std::string_view(info.param.what)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  // The index keeps names apart when two texts become the same after the replacement. The first
  // row, "empty object", is named empty_object_0.
  return n + "_" + std::to_string(info.index);
});

// Walks the array lengths around the limits of the two longest records, where one element more or
// less decides between reading, a missing field and a surplus element.
TEST(RecordReading, ActivityArrayLengths) {
  // Builds an array of n nulls: nulls(3) gives [null,null,null]. As null is accepted for each
  // field of these records, only the length can make a read fail.
  auto nulls = [](int n) {
    std::string s = "[";
    // The comma goes in front of each element but the first, where i is 0, so no comma is left
    // over at the end.
    for (int i = 0; i < n; ++i) s += i ? ",null" : "null";
    return s + "]";
  };
  // The record has 26 fields, and the last two, day and timestamp, have defaults. So 24 elements
  // are the fewest that do, 25 leave out only the timestamp, and 26 fill the record.
  for (int n : {24, 25, 26}) {
    EXPECT_TRUE(json::from_text<DailyActivityRecord>(nulls(n))) << n;
    // The parse result is used without a check because nulls yields valid JSON for each length
    // used here.
    EXPECT_TRUE(json::from_value<DailyActivityRecord>(*json::parse(nulls(n)))) << n;
  }
  // With 23 elements the first field left empty is total_calories at index 23, which has no
  // default. Here the index reported happens to equal the length of the array.
  EXPECT_EQ(json::from_value<DailyActivityRecord>(*json::parse(nulls(23))).error().text(),
            "invalid length 23, expected struct DailyActivityRecord with 26 elements");
  // One element too many gets a different message from one too few: it names the length but
  // neither the record nor its field count.
  EXPECT_EQ(json::from_value<DailyActivityRecord>(*json::parse(nulls(27))).error().text(),
            "invalid length 27, expected fewer elements in array");
  // In this record the last field, sleep_type at index 27, has no default. The array has no slack
  // at its end, so 27 elements already fail.
  EXPECT_EQ(json::from_value<FullSleepRecord>(*json::parse(nulls(27))).error().text(),
            "invalid length 27, expected struct FullSleepRecord with 28 elements");
  // The exact length is the only one an array for this record can have: 27 lack the kind of sleep,
  // and a 29th element would be one too many.
  EXPECT_TRUE(json::from_value<FullSleepRecord>(*json::parse(nulls(28))));
}

// The list readers take a JSON array and give either all of its records or one error. Callers get
// no partial list, so a single bad element costs the good ones beside it.
TEST(RecordReading, ListReaderFailsAsAWhole) {
  // The first two elements are good, one as an object and one as an array without its timestamp.
  // The third is a bare string and ends the read, although a good element follows it.
  auto data = json::parse(R"([{"bpm":60},[61,"rest"],"x",{"bpm":62}])");
  ASSERT_THAT(data, IsOk());
  auto r = deserialize_heart_rate_event(*data);
  ASSERT_FALSE(r);
  // The error is that of the element alone. It names neither the element's place in the list nor a
  // position in a text, as the reader was given a value.
  EXPECT_EQ(r.error().text(), R"(invalid type: string "x", expected struct HeartRateEvent)");

  // One far date no longer fails the whole list.
  auto far = deserialize_heart_rate_event(*json::parse(R"([{"bpm":60},{"timestamp":"2300-01-01T00:00:00Z"}])"));
  ASSERT_THAT(far, IsOk());
  // The far date is not only accepted but written back unchanged; the fields missing from that
  // element come out as null.
  EXPECT_EQ(json::to_text((*far)[1]), R"({"bpm":null,"source":null,"timestamp":"2300-01-01T00:00:00Z"})");

  // The same two good elements without the bad one. This shows that the failure above came from
  // the string and not from mixing the object and array forms.
  auto ok = deserialize_heart_rate_event(*json::parse(R"([{"bpm":60},[61,"rest"]])"));
  ASSERT_THAT(ok, IsOk());
  ASSERT_EQ(ok->size(), 2u);
  // Taken from the array form, where 61 stands first because bpm is the first field of the record.
  EXPECT_EQ((*ok)[1].bpm, 61);
  // An array without elements is a valid list with no records, not an error.
  EXPECT_TRUE(deserialize_workout_record(json::Value::array())->empty());
  // An empty object counts as a record whose fields are all null, so the first element passes. A
  // null in place of a record does not, and it fails the list.
  EXPECT_EQ(deserialize_session_record(*json::parse(R"([{},null])")).error().text(),
            "invalid type: null, expected struct SessionRecord");
}

// The reader has three outcomes: an error, a success without a record for a JSON null, and a
// success with one. Callers therefore have to test the result first and the optional inside it
// second.
TEST(RecordReading, OptionalTextReader) {
  // Blanks and line breaks before the value are skipped, so this is a plain null and reads as no
  // record.
  auto none = read_optional_text<Vo2MaxRecord>("  \n null");
  ASSERT_THAT(none, IsOk());
  EXPECT_FALSE(*none);
  auto r = read_optional_text<Vo2MaxRecord>(R"( ["a",null,null,1])");
  // Both levels are checked before the double dereference below: r for the read, *r for the record
  // inside.
  ASSERT_TRUE(r && *r);
  // The number is written as 1 but lands in a float field. Comparing exactly is fine because 1 has
  // an exact float form.
  EXPECT_EQ((*r)->vo2_max, 1.0f);
  // A null cut short is an error and does not count as no record. The column is 3, the length of
  // the input, where the text ran out.
  EXPECT_EQ(read_optional_text<Vo2MaxRecord>("nul").error().text(), "EOF while parsing a value at line 1 column 3");
  // Input that is neither null nor a record gives the error of the record reader, with the
  // position added as on the text road above.
  EXPECT_EQ(read_optional_text<DailyStressRecord>("5").error().text(),
            "invalid type: integer `5`, expected struct DailyStressRecord at line 1 column 1");
}

// identify_field gives the index of a key in its record, counted from 0 in the order the fields
// are written. These are the same indexes that decide which element of an array fills which field.
TEST(RecordReading, FieldIdentifiers) {
  // The last of ten fields, so its index is 9: id, activity, calories, day, distance,
  // end_datetime, intensity, label and source come before it.
  EXPECT_EQ(identify_field<WorkoutRecord>("start_datetime"), 9u);
  EXPECT_EQ(identify_field<DailyReadinessRecord>("timestamp"), 6u);
  EXPECT_EQ(identify_field<FullSleepRecord>("sleep_type"), 27u);
  // Both names lead to one index, yet the table above lets them stand side by side and refuses
  // only a name given twice in a text. The index alone therefore cannot tell a duplicate.
  EXPECT_EQ(identify_field<FullSleepRecord>("type"), 27u);  // the service's name of the kind
  // Keys are looked up per record: the readiness record has a timestamp, the workout record does
  // not.
  EXPECT_EQ(identify_field<WorkoutRecord>("timestamp"), std::nullopt);
  // Names must match to the letter. The stress record does have a "timestamp", but neither a
  // capital letter nor a trailing blank is forgiven. As the row with miscased keys shows, such a
  // key is skipped while reading and its field stays null.
  EXPECT_EQ(identify_field<DailyStressRecord>("Timestamp"), std::nullopt);
  EXPECT_EQ(identify_field<DailyStressRecord>("day "), std::nullopt);
}

}  // namespace
}  // namespace halvo::oura
