#include "domains/health/oura/sync/day_fetch.h"

#include "domains/health/oura/sync/keep_tests.h"
#include "domains/health/oura/sync/oura_api.h"

namespace halvo::oura {
namespace {

struct Member {
  std::string_view name;
  std::string_view endpoint;
  enum Dates { common, night_before, recent } dates;
  bool text_reply;  // body decoded by its charset (rest mode and sessions)
};

// Member order: the order of the requests and of DayFetches.
constexpr std::array<Member, kDayMembers> kMembers{{
    {"readiness", "daily_readiness", Member::common, false},
    {"activity", "daily_activity", Member::common, false},
    {"sleep", "daily_sleep", Member::common, false},
    {"full_sleep", "sleep", Member::night_before, false},
    {"cardiovascular_age", "daily_cardiovascular_age", Member::common, false},
    {"resilience", "daily_resilience", Member::common, false},
    {"spo2", "daily_spo2", Member::common, false},
    {"stress", "daily_stress", Member::common, false},
    {"tag", "enhanced_tag", Member::common, false},
    {"heartrate", "heartrate", Member::common, false},
    {"rest_mode", "rest_mode_period", Member::common, true},
    {"session", "session", Member::common, true},
    {"sleep_time", "sleep_time", Member::recent, false},
    {"vo2", "vO2_max", Member::common, false},
    {"workout", "workout", Member::common, false},
}};

template <class T>
Fetched<T> collect(const Result<json::Value>& doc, bool all) {
  Fetched<T> out;
  if (!doc) {
    out.error = doc.error();
    return out;
  }
  if (!doc->is_object() || !doc->contains("data") || !(*doc)["data"].is_array()) {
    out.error = "reply without a data list";
    return out;
  }
  auto records = json::from_value<std::vector<T>>((*doc)["data"]);
  if (!records) {
    out.error = std::move(records.error());
    return out;
  }
  for (auto& r : *records) {
    if (!oura_record_has_data(r)) continue;
    out.kept.push_back(std::move(r));
    if (!all) break;
  }
  return out;
}

}  // namespace

std::vector<std::string_view> DayFetches::failed_members() const {
  const std::array<bool, kDayMembers> failed{readiness.failed(),  activity.failed(),   sleep.failed(),
                                             full_sleep.failed(), cardiovascular_age.failed(),
                                             resilience.failed(), spo2.failed(),       stress.failed(),
                                             tag.failed(),        heartrate.failed(),  rest_mode.failed(),
                                             session.failed(),    sleep_time.failed(), vo2.failed(),
                                             workout.failed()};
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < kDayMembers; ++i)
    if (failed[i]) names.push_back(kMembers[i].name);
  return names;
}

std::vector<http::Request> day_requests(std::string_view token, const DayWindow& w) {
  std::vector<http::Request> requests;
  requests.reserve(kDayMembers);
  for (const auto& m : kMembers) {
    switch (m.dates) {
      case Member::common: requests.push_back(oura_collection_request(m.endpoint, token, w.day, w.next_day)); break;
      case Member::night_before:
        requests.push_back(oura_collection_request(m.endpoint, token, w.previous_day, w.day));
        break;
      case Member::recent:
        requests.push_back(oura_collection_request(m.endpoint, token, w.recent_start, w.recent_end));
        break;
    }
  }
  return requests;
}

Result<json::Value> read_collection_reply(const Result<http::Response>& reply, bool text_reply) {
  if (!reply) return fail("HTTP Fehler: " + reply.error());
  if (!reply->success()) return fail("Fehlerhafte Antwort: " + reply->status_text());
  auto doc = text_reply ? json::parse(reply->text()) : json::parse(reply->body);
  if (!doc) return fail("JSON Parsing Fehler: " + doc.error());
  return doc;
}

DayFetches fetch_oura_day(std::string_view token, const DayWindow& w, http::Client& client) {
  auto replies = client.send_all(day_requests(token, w));
  std::array<Result<json::Value>, kDayMembers> docs;
  for (std::size_t i = 0; i < kDayMembers; ++i) docs[i] = read_collection_reply(replies[i], kMembers[i].text_reply);
  DayFetches f;
  f.readiness = collect<DailyReadinessRecord>(docs[0], false);
  f.activity = collect<DailyActivityRecord>(docs[1], false);
  f.sleep = collect<DailySleepRecord>(docs[2], false);
  f.full_sleep = collect<FullSleepRecord>(docs[3], false);
  f.cardiovascular_age = collect<DailyCardiovascularAgeRecord>(docs[4], false);
  f.resilience = collect<DailyResilienceRecord>(docs[5], false);
  f.spo2 = collect<DailySpo2Record>(docs[6], false);
  f.stress = collect<DailyStressRecord>(docs[7], false);
  f.tag = collect<EnhancedTagRecord>(docs[8], true);
  f.heartrate = collect<HeartRateEvent>(docs[9], false);
  f.rest_mode = collect<RestModePeriodRecord>(docs[10], false);
  f.session = collect<SessionRecord>(docs[11], true);
  f.sleep_time = collect<SleepTimeRecord>(docs[12], false);
  f.vo2 = collect<Vo2MaxRecord>(docs[13], false);
  f.workout = collect<WorkoutRecord>(docs[14], true);
  return f;
}

}  // namespace halvo::oura
