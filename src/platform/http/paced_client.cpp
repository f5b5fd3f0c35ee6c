#include "platform/http/paced_client.h"
#include "platform/http/services.h"

#include <charconv>
#include <iterator>

#include "platform/env/settings.h"
#include "support/text/quoted_start.h"

namespace halvo::http {
namespace {

constexpr unsigned long long kMostRequests = 1'000'000'000;
constexpr unsigned long long kSecondsBound = 10'000'000;

// A whole decimal number from 1 to `most`, digits only.
std::optional<unsigned long long> whole_number(std::string_view s, unsigned long long most) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  unsigned long long n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || n == 0 || n > most) return std::nullopt;
  return n;
}

}  // namespace

Result<Response> PacedClient::send(const Request& request) {
  auto starts = limiter_.begin(1, limit_);
  return inner_.send(request);
}

std::vector<Result<Response>> PacedClient::send_all(const std::vector<Request>& requests) {
  std::vector<Result<Response>> results;
  results.reserve(requests.size());
  while (results.size() < requests.size()) {
    auto starts = limiter_.begin(requests.size() - results.size(), limit_);
    const auto from = requests.begin() + static_cast<std::ptrdiff_t>(results.size());
    const auto to = from + static_cast<std::ptrdiff_t>(starts.count());
    auto replies = results.empty() && starts.count() == requests.size()
                       ? inner_.send_all(requests)
                       : inner_.send_all(std::vector<Request>(from, to));
    results.insert(results.end(), std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end()));
  }
  return results;
}

Result<std::optional<sync::RateLimit>> rate_limit_setting(std::string_view service) {
  return rate_limit_setting(service, env::process_settings());
}

Result<std::optional<sync::RateLimit>> rate_limit_setting(std::string_view service, const env::Settings& settings) {
  const std::string name = rate_limit_env_name(service);
  auto value = settings.get_non_empty(name);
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
