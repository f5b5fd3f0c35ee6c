#pragma once
// The fifteen endpoint fetches of one day, sent together. A reply that names a next page is
// followed (the pages of all members that have one are asked together again), so a member reads
// the records of every page of its listing. Each member keeps the records that pass its keep
// test (a first-match member the first of them, an all-matches member every one, in reply
// order), or notes why its listing failed: a transport failure, a status outside 200..299, a
// body that is no JSON, a page without a `data` list, paging that does not end, or an element
// of `data` that does not read as the member's record. A failure of any page fails the member.
// A failed member is told apart from one whose listing held nothing for the day.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/health/oura/records/oura_records.h"
#include "platform/http/http.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::oura {

inline constexpr std::size_t kDayMembers = 15;

// How a member's requests went, whatever its record type. A listing that failed has its error,
// of the kind that tells how: the failing request got no reply (Unavailable, TimedOut where a
// time limit ended it), a status outside 200..299 (the status's kind, http::status_error_kind,
// and `refusal` beside it), or its reply or the records of the listing did not read (InvalidData).
struct FetchOutcome {
  std::optional<Error> error;          // set when the listing failed
  std::optional<std::string> refusal;  // for a status outside 200..299: "401 Unauthorized", with
                                       // " (Retry-After: …)" where the reply gives one
  bool reached = false;                // a reply of the service came to one of its requests
  bool unsent = false;                 // for no reply: the failing request never went out
                                       // (no connection to the service could be made)
  bool failed() const { return error.has_value(); }
};

template <class T>
struct Fetched : FetchOutcome {
  std::vector<T> kept;  // at most one for a first-match member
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
  // Every member's outcome, in member order.
  std::array<const FetchOutcome*, kDayMembers> outcomes() const;
  // Whether the service could not be reached at all: every member failed with a request that
  // never went out, and no reply came.
  bool service_unreachable() const;
};

// The dates of one day's requests, as "%Y-%m-%d" texts, and the day's bounds.
struct DayWindow {
  std::string day;           // D
  std::string next_day;      // D + 1
  std::string previous_day;  // D - 1
  std::string recent_start;  // today (local) - 2
  std::string recent_end;    // today (local) - 1
  // The heart-rate query: from the start of D to the start of D + 1, in UTC, the zone in which
  // the syncs choose their days.
  std::string day_instants;
};

// The window of day D, asked on the local date `today`.
DayWindow day_window(Date day, Date today);

// The fifteen requests in member order, to the service as the room's settings name it.
std::vector<http::Request> day_requests(const Outside& outside, std::string_view token, const DayWindow& w);

// Sends the fifteen requests at once through the room's HTTP client (as far as the pace of the
// process's Oura requests allows, oura_client), reads every reply and asks the next pages of
// those that name one, together again, until every listing is read or has failed.
DayFetches fetch_oura_day(std::string_view token, const DayWindow& w, const Outside& outside);

// One member's reading of a reply (exposed for tests): `text_reply` decodes the body by the
// charset of its content type before it is parsed. `outcome` notes that a reply came and, on
// an error, how the request failed.
Result<json::Value> read_collection_reply(const Result<http::Response>& reply, bool text_reply,
                                          FetchOutcome* outcome = nullptr);

// The error of a day sync whose every member failed: what the service answered (its refusals,
// replies that did not read), or, when not one reply came, kAllFetchesFailedText.
std::string all_members_failed_text(const DayFetches& f);
inline constexpr std::string_view kAllFetchesFailedText = "Oura-Abruf fehlgeschlagen: keine der 15 Abfragen kam an";

}  // namespace halvo::oura
