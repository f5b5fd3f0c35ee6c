#pragma once
// The fifteen endpoint fetches of one day, sent together. Each member keeps the records of its
// reply that pass its keep test (a first-match member the first of them, an all-matches member
// every one, in reply order), or notes why its request failed: a transport failure, a status
// outside 200..299, a body that is no JSON, a reply without a `data` list, or an element of
// `data` that does not read as the member's record. A failed member is told apart from one
// whose reply held nothing for the day.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/health/oura/records/oura_records.h"
#include "platform/http/http.h"

namespace halvo::oura {

template <class T>
struct Fetched {
  std::vector<T> kept;               // at most one for a first-match member
  std::optional<std::string> error;  // set when the request failed
  bool failed() const { return error.has_value(); }
  std::optional<T> first() const { return kept.empty() ? std::nullopt : std::optional<T>(kept.front()); }
};

struct DayFetches {
  Fetched<DailyReadinessRecord> readiness;
  Fetched<DailyActivityRecord> activity;
  Fetched<DailySleepRecord> sleep;
  Fetched<FullSleepRecord> full_sleep;
  Fetched<DailyCardiovascularAgeRecord> cardiovascular_age;
  Fetched<DailyResilienceRecord> resilience;
  Fetched<DailySpo2Record> spo2;
  Fetched<DailyStressRecord> stress;
  Fetched<EnhancedTagRecord> tag;
  Fetched<HeartRateEvent> heartrate;
  Fetched<RestModePeriodRecord> rest_mode;
  Fetched<SessionRecord> session;
  Fetched<SleepTimeRecord> sleep_time;
  Fetched<Vo2MaxRecord> vo2;
  Fetched<WorkoutRecord> workout;

  // The names of the members whose request failed, in member order (each is also the key of
  // the day record that member fills).
  std::vector<std::string_view> failed_members() const;
};

inline constexpr std::size_t kDayMembers = 15;

// The dates of one day's requests, as "%Y-%m-%d" texts.
struct DayWindow {
  std::string day;           // D
  std::string next_day;      // D + 1
  std::string previous_day;  // D - 1
  std::string recent_start;  // today (local) - 2
  std::string recent_end;    // today (local) - 1
};

// The fifteen requests in member order.
std::vector<http::Request> day_requests(std::string_view token, const DayWindow& w);

// Sends the fifteen requests at once and reads every reply.
DayFetches fetch_oura_day(std::string_view token, const DayWindow& w, http::Client& client);

// One member's reading of its reply (exposed for tests): `text_reply` decodes the body by the
// charset of its content type before it is parsed.
Result<json::Value> read_collection_reply(const Result<http::Response>& reply, bool text_reply);

}  // namespace halvo::oura
