#include "domains/health/oura/sync/day_fetch.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "domains/health/oura/sync/keep_tests.h"
#include "domains/health/oura/sync/oura_api.h"
#include "platform/outside/outside.h"
#include "support/text/quoted_start.h"
#include "support/time/calendar.h"
#include "support/time/format.h"

namespace halvo::oura {
namespace {

enum class Dates { common, night_before, recent, instants };
enum class Keep { first_match, all_matches };

// One member: the key it fills, its endpoint, the dates it is asked for, whether its body is
// decoded by its charset, which records it keeps, and its field of DayFetches, whose type
// gives the record type its listing is read as.
template <class T>
struct Member {
  std::string_view name;
  std::string_view endpoint;
  Dates dates;
  bool text_reply;
  Keep keep;
  Fetched<T> DayFetches::*field;
};

// Member order: the order of the requests, of outcomes() and of failed_members().
constexpr std::tuple kMembers{
    Member{"readiness", "daily_readiness", Dates::common, false, Keep::first_match, &DayFetches::readiness},
    Member{"activity", "daily_activity", Dates::common, false, Keep::first_match, &DayFetches::activity},
    Member{"sleep", "daily_sleep", Dates::common, false, Keep::first_match, &DayFetches::sleep},
    Member{"full_sleep", "sleep", Dates::night_before, false, Keep::first_match, &DayFetches::full_sleep},
    Member{"cardiovascular_age", "daily_cardiovascular_age", Dates::common, false, Keep::first_match,
           &DayFetches::cardiovascular_age},
    Member{"resilience", "daily_resilience", Dates::common, false, Keep::first_match, &DayFetches::resilience},
    Member{"spo2", "daily_spo2", Dates::common, false, Keep::first_match, &DayFetches::spo2},
    Member{"stress", "daily_stress", Dates::common, false, Keep::first_match, &DayFetches::stress},
    Member{"tag", "enhanced_tag", Dates::common, false, Keep::all_matches, &DayFetches::tag},
    Member{"heartrate", "heartrate", Dates::instants, false, Keep::first_match, &DayFetches::heartrate},
    Member{"rest_mode", "rest_mode_period", Dates::common, true, Keep::first_match, &DayFetches::rest_mode},
    Member{"session", "session", Dates::common, true, Keep::all_matches, &DayFetches::session},
    Member{"sleep_time", "sleep_time", Dates::recent, false, Keep::first_match, &DayFetches::sleep_time},
    Member{"vo2", "vO2_max", Dates::common, false, Keep::first_match, &DayFetches::vo2},
    Member{"workout", "workout", Dates::common, false, Keep::all_matches, &DayFetches::workout},
};
static_assert(std::tuple_size_v<decltype(kMembers)> == kDayMembers);

// `f(member)` for each member, in member order.
template <class F>
constexpr void for_each_member(F&& f) {
  std::apply([&](const auto&... m) { (f(m), ...); }, kMembers);
}

template <class A, class B>
constexpr bool same_field(const Member<A>& a, const Member<B>& b) {
  if constexpr (std::is_same_v<A, B>) {
    return a.field == b.field;
  } else {
    return false;
  }
}

// Each field of DayFetches is filled by one member: a member whose row names another's field
// would leave its own unread.
constexpr bool fields_apart() {
  std::size_t pairs = 0;
  for_each_member([&](const auto& a) { for_each_member([&](const auto& b) { pairs += same_field(a, b); }); });
  return pairs == kDayMembers;  // each member with itself alone
}
static_assert(fields_apart());

// What the requests and the replies' reading need of each member, by its place.
struct Asked {
  std::string_view name;
  std::string_view endpoint;
  Dates dates;
  bool text_reply;
};

constexpr std::array<Asked, kDayMembers> asked_members() {
  std::array<Asked, kDayMembers> out{};
  std::size_t i = 0;
  for_each_member([&](const auto& m) { out[i++] = Asked{m.name, m.endpoint, m.dates, m.text_reply}; });
  return out;
}
constexpr auto kAsked = asked_members();

// One member's listing while its pages are read.
struct Listing {
  OuraPages pages;
  FetchOutcome outcome;
};

template <class T>
void collect(Listing& listing, Keep keep, Fetched<T>& out) {
  static_cast<FetchOutcome&>(out) = std::move(listing.outcome);
  if (out.failed()) return;
  auto records = json::from_value<std::vector<T>>(listing.pages.take_records());
  if (!records) {
    out.failure = FetchOutcome::Failure::unreadable;
    out.error = std::move(records.error()).text();
    return;
  }
  for (auto& r : *records) {
    if (!oura_record_has_data(r)) continue;
    out.kept.push_back(std::move(r));
    if (keep == Keep::first_match) break;
  }
}

}  // namespace

std::vector<std::string_view> DayFetches::failed_members() const {
  const auto all = outcomes();
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < kDayMembers; ++i)
    if (all[i]->failed()) names.push_back(kAsked[i].name);
  return names;
}

std::array<const FetchOutcome*, kDayMembers> DayFetches::outcomes() const {
  std::array<const FetchOutcome*, kDayMembers> out{};
  std::size_t i = 0;
  for_each_member([&](const auto& m) { out[i++] = &(this->*m.field); });
  return out;
}

bool DayFetches::service_unreachable() const {
  const auto all = outcomes();
  return std::all_of(all.begin(), all.end(), [](const FetchOutcome* o) {
    return o->failure == FetchOutcome::Failure::no_reply && o->unsent && !o->reached;
  });
}

DayWindow day_window(Date day, Date today) {
  return DayWindow{time::format_date(day),
                   time::format_date(time::add_days(day, 1)),
                   time::format_date(time::add_days(day, -1)),
                   time::format_date(time::add_days(today, -2)),
                   time::format_date(time::add_days(today, -1)),
                   oura_instant_query(time::start_of_day_utc(day), time::start_of_day_utc(time::add_days(day, 1)))};
}

std::vector<http::Request> day_requests(const Outside& outside, std::string_view token, const DayWindow& w) {
  std::vector<http::Request> requests;
  requests.reserve(kDayMembers);
  for (const auto& m : kAsked) {
    switch (m.dates) {
      case Dates::common: requests.push_back(oura_collection_request(outside, m.endpoint, token, w.day, w.next_day)); break;
      case Dates::night_before:
        requests.push_back(oura_collection_request(outside, m.endpoint, token, w.previous_day, w.day));
        break;
      case Dates::recent:
        requests.push_back(oura_collection_request(outside, m.endpoint, token, w.recent_start, w.recent_end));
        break;
      case Dates::instants: requests.push_back(oura_request(outside, m.endpoint, token, w.day_instants)); break;
    }
  }
  return requests;
}

Result<json::Value> read_collection_reply(const Result<http::Response>& reply, bool text_reply, FetchOutcome* outcome) {
  FetchOutcome ignored;
  FetchOutcome& o = outcome ? *outcome : ignored;
  if (!reply) {
    o.failure = FetchOutcome::Failure::no_reply;
    o.unsent = reply.error().is(ErrorKind::Unavailable);
    return fail(reply.error().context("HTTP Fehler: "));
  }
  o.reached = true;
  if (!reply->success()) {
    o.failure = FetchOutcome::Failure::refused;
    o.refusal = reply->status_text();
    if (auto wait = reply->header("Retry-After")) *o.refusal += " (Retry-After: " + text::quoted_start(*wait) + ")";
    return fail("Fehlerhafte Antwort: " + reply->status_text());
  }
  auto doc = text_reply ? json::parse(reply->text()) : json::parse(reply->body);
  if (!doc) {
    o.failure = FetchOutcome::Failure::unreadable;
    return fail(doc.error().context("JSON Parsing Fehler: "));
  }
  return doc;
}

DayFetches fetch_oura_day(std::string_view token, const DayWindow& w, const Outside& outside) {
  std::vector<Listing> listings;
  listings.reserve(kDayMembers);
  std::vector<http::Request> asked = day_requests(outside, token, w);
  std::vector<std::size_t> asking;  // the member of each request in `asked`
  for (std::size_t i = 0; i < kDayMembers; ++i) {
    listings.push_back(Listing{OuraPages(asked[i]), {}});
    asking.push_back(i);
  }
  // One round asks the next page of every member that has one; a member leaves the rounds at
  // its last page or its first failure.
  http::PacedClient oura = oura_client(outside);
  while (!asking.empty()) {
    auto replies = oura.send_all(asked);
    std::vector<http::Request> next_asked;
    std::vector<std::size_t> next_asking;
    for (std::size_t k = 0; k < asking.size(); ++k) {
      Listing& l = listings[asking[k]];
      auto doc = read_collection_reply(replies[k], kAsked[asking[k]].text_reply, &l.outcome);
      if (!doc) {
        l.outcome.error = std::move(doc.error()).text();
        continue;
      }
      auto next = l.pages.take(std::move(*doc));
      if (!next) {
        l.outcome.failure = FetchOutcome::Failure::unreadable;
        l.outcome.error = std::move(next.error()).text();
        continue;
      }
      if (!*next) continue;
      next_asked.push_back(std::move(**next));
      next_asking.push_back(asking[k]);
    }
    asked = std::move(next_asked);
    asking = std::move(next_asking);
  }
  DayFetches f;
  std::size_t i = 0;
  for_each_member([&](const auto& m) { collect(listings[i++], m.keep, f.*m.field); });
  return f;
}

std::string all_members_failed_text(const DayFetches& f) {
  std::vector<std::string> refusals;  // distinct, in member order
  std::size_t unread = 0, unanswered = 0;
  bool reached = false;
  for (const FetchOutcome* o : f.outcomes()) {
    reached = reached || o->reached;
    switch (o->failure) {
      case FetchOutcome::Failure::none: break;
      case FetchOutcome::Failure::no_reply: ++unanswered; break;
      case FetchOutcome::Failure::unreadable: ++unread; break;
      case FetchOutcome::Failure::refused:
        if (std::find(refusals.begin(), refusals.end(), *o->refusal) == refusals.end())
          refusals.push_back(*o->refusal);
        break;
    }
  }
  if (!reached) return std::string(kAllFetchesFailedText);
  std::vector<std::string> parts;
  if (!refusals.empty()) parts.push_back(fmt::format("Oura antwortete {}", fmt::join(refusals, ", ")));
  if (unread == 1) parts.emplace_back("1 Antwort war unlesbar");
  if (unread > 1) parts.push_back(fmt::format("{} Antworten waren unlesbar", unread));
  if (unanswered == 1) parts.emplace_back("1 der 15 Abfragen kam nicht an");
  if (unanswered > 1) parts.push_back(fmt::format("{} der 15 Abfragen kamen nicht an", unanswered));
  return fmt::format("Oura-Abruf fehlgeschlagen: {}", fmt::join(parts, "; "));
}

}  // namespace halvo::oura
