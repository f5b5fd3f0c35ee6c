/*
 * Sends requests through the wrapped client as the shared limiter grants starts, and reads the
 * limit from a service's setting. Each sending round asks limiter_.begin() for starts, passes that
 * many requests on, and reports with end() how many reached the service. The time a request waits
 * is taken off its time-out, and one whose time runs out in the queue gets a TimedOut error
 * instead of being sent. Time is read from the limiter's own clock, so waits and deadlines share
 * one scale.
 */
#include "platform/http/paced_client.h"
#include "platform/http/services.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "platform/env/settings.h"
#include "support/text/quoted_start.h"

namespace halvo::http {
namespace {

constexpr unsigned long long kMostRequests = 1'000'000'000;
constexpr unsigned long long kSecondsBound = 10'000'000;

// A whole decimal number from 1 to `most`, digits only.
std::optional<unsigned long long> whole_number(std::string_view s, unsigned long long most) {
  // The first character must be a digit, so a sign or a blank fails before the conversion.
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The end check refuses "60s" and also "60/5", which is what is left after the first slash of
  // "10/60/5". A number too big for the type fails through ec.
  if (ec != std::errc() || end != s.data() + s.size() || n == 0 || n > most) return std::nullopt;
  return n;
}

using TimePoint = sync::RateLimiter::TimePoint;

// The whole exchange's limit (kept within a year, so that a deadline stays a time the clock
// can hold).
std::chrono::nanoseconds time_limit(const Request& request) {
  return std::min<std::chrono::milliseconds>(request.time_limit(), std::chrono::hours(24 * 366));
}

// The request with the time it has left after waiting `waited` for its start.
Request sent_after_wait(const Request& request, std::chrono::nanoseconds waited) {
  Request late = request;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(time_limit(request) - waited);
  // At least 1 ms must remain, because Request::time_limit() takes zero or less as the default of
  // 120 s. With a limit of 5000 ms and a wait of 4999.6 ms, the cast gives 0 and the request goes
  // out with 1 ms.
  late.timeout = std::max(left, std::chrono::milliseconds(1));
  return late;
}

// Whether a request's outcome says it reached the service: any reply, and every transport
// failure but one before the request went out.
bool reached_service(const Result<Response>& reply) { return reply || !reply.error().is(ErrorKind::Unavailable); }

Result<Response> waited_too_long(const Request& request) {
  return fail(ErrorKind::TimedOut, fmt::format("error sending request for url ({}): operation timed out waiting for "
                                               "the rate limit",
                                               text::quoted_start(request.url)));
}

}  // namespace

Result<Response> PacedClient::send(const Request& request) {
  // Taken before begin(), so that the wait for the window counts against the request's limit.
  const TimePoint asked = limiter_.now();
  auto starts = limiter_.begin(1, limit_, asked + time_limit(request));
  if (starts.count() == 0) return waited_too_long(request);
  auto reply = starts.waited() ? inner_.send(sent_after_wait(request, limiter_.now() - asked)) : inner_.send(request);
  // Reported only once the outcome is known: a request that failed before it went out gives its
  // start back as 0.
  starts.end(reached_service(reply) ? 1 : 0);
  return reply;
}

std::vector<Result<Response>> PacedClient::send_all(const std::vector<Request>& requests) {
  const TimePoint asked = limiter_.now();
  // Slots by request index, since requests finish in groups or expire out of order.
  std::vector<std::optional<Result<Response>>> results(requests.size());
  std::vector<std::size_t> waiting(requests.size());  // not yet sent, in request order
  for (std::size_t i = 0; i < waiting.size(); ++i) waiting[i] = i;
  bool late = false;  // those waiting have waited: for the window, or for the groups before them
  while (!waiting.empty()) {
    TimePoint deadline = TimePoint::max();
    // The earliest deadline bounds the wait, so a request with a 1 s limit can fail on time while
    // one with 120 s goes on to the next round.
    for (std::size_t i : waiting) deadline = std::min(deadline, asked + time_limit(requests[i]));
    auto starts = limiter_.begin(waiting.size(), limit_, deadline);
    late = late || starts.waited();
    const TimePoint now = limiter_.now();
    // Those whose time ran out while they waited fail unsent.
    std::erase_if(waiting, [&](std::size_t i) {
      // A deadline reached exactly counts as run out. A round that ends at the deadline without a
      // start therefore still removes a request, and the loop moves on.
      if (asked + time_limit(requests[i]) > now) return false;
      results[i] = waited_too_long(requests[i]);
      return true;
    });
    // Expired requests were removed first, so the starts go to requests that can still be sent.
    // With five requests and room for three, 0 to 2 go now and 3 and 4 stay waiting.
    const std::size_t n = std::min(starts.count(), waiting.size());
    const std::vector<std::size_t> group(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(n));
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<Result<Response>> replies;
    // With room for all and no wait, the caller's list is passed on without copying it or changing
    // a time-out.
    if (n == requests.size() && !late) {
      replies = inner_.send_all(requests);
    } else if (n > 0) {
      std::vector<Request> sent;
      sent.reserve(n);
      for (std::size_t i : group) sent.push_back(late ? sent_after_wait(requests[i], now - asked) : requests[i]);
      replies = inner_.send_all(sent);
    }
    std::size_t reached = 0;
    for (std::size_t k = 0; k < n; ++k) {
      reached += reached_service(replies[k]) ? 1 : 0;
      results[group[k]] = std::move(replies[k]);
    }
    starts.end(reached);
    // Whoever is left has waited for this group's replies, even if the next begin() grants at
    // once, so later groups go out with shortened time-outs.
    late = true;
  }
  std::vector<Result<Response>> out;
  out.reserve(results.size());
  // Each slot is filled by now: an index leaves `waiting` only by expiring or by being sent in a
  // group.
  for (auto& r : results) out.push_back(std::move(*r));
  return out;
}

Result<std::optional<sync::RateLimit>> rate_limit_setting(std::string_view service) {
  return rate_limit_setting(service, env::process_settings());
}

Result<std::optional<sync::RateLimit>> rate_limit_setting(std::string_view service, const env::Settings& settings) {
  const std::string name = rate_limit_env_name(service);
  auto value = settings.get_non_empty(name);
  // An absent setting is a success that holds no limit, which callers must tell apart from the
  // error for a malformed one.
  if (!value) return std::optional<sync::RateLimit>();
  const std::string_view text = *value;
  const auto slash = text.find('/');
  if (slash != std::string_view::npos) {
    auto count = whole_number(text.substr(0, slash), kMostRequests);
    auto seconds = whole_number(text.substr(slash + 1), kSecondsBound - 1);
    if (count && seconds)
      return std::optional<sync::RateLimit>(
          sync::RateLimit{static_cast<std::size_t>(*count), std::chrono::seconds(*seconds)});
  }
  return fail(name + ": `" + text::quoted_start(text) +
              "` is no rate limit of the form N/S (at most N requests in any S seconds)");
}

}  // namespace halvo::http
