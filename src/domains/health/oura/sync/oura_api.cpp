/*
 * Holds what the syncs share to talk to the Oura service and to the stored table: the token, the
 * request pace, the request builders, and the collecting of paged replies. Every client from
 * oura_client draws on one process-wide limiter, so parallel syncs share a single allowance. For a
 * listing, the caller sends the first request, gives each reply to OuraPages::take and sends the
 * request it returns, until none comes back. The table side builds its requests through a
 * RestClient and reads long results in pages.
 */
#include "domains/health/oura/sync/oura_api.h"

#include <fmt/format.h>

#include "domains/logging/log.h"
#include "platform/outside/outside.h"
#include "platform/store/store.h"
#include "shared/rest/paged_reader.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"
#include "support/time/format.h"

namespace halvo::oura {
namespace {

// Rows asked for per request: the most the hosted service hands out by default.
constexpr long kOuraDataPageRows = 1000;

// The malformed rate limit told last: each is told once, not at every request of a long sync.
struct MalformedRateLimit {
  // Guards `text`, since clients may be built on several threads at once.
  sync::Mutex mutex;
  std::string text HALVO_GUARDED_BY(mutex);
};

MalformedRateLimit& malformed_rate_limit() {
  static MalformedRateLimit told;
  return told;
}

}  // namespace

sync::RateLimit oura_rate_limit(const env::Settings& settings) {
  auto setting = http::rate_limit_setting("oura", settings);  // HALVO_OURA_RATE_LIMIT
  // A valid setting wins, and an unset one gives the default. Only a malformed value goes on to
  // the warning below.
  if (setting) return setting->value_or(kOuraRateLimit);
  {
    MalformedRateLimit& told = malformed_rate_limit();
    sync::Lock lock(told.mutex);
    // Just the last text is remembered: the same error twice warns once, while errors A, B, A warn
    // three times. The block ends before the log call, so the mutex is not held while logging.
    if (told.text == setting.error().text()) return kOuraRateLimit;
    told.text = setting.error().text();
  }
  log::warn("health", log::Origin{"oura", "rate_limit", "oura_rate_limit"},
            fmt::format("{}; the documented limit of {} requests in {} seconds holds", setting.error().text(),
                        kOuraRateLimit.count,
                        std::chrono::duration_cast<std::chrono::seconds>(kOuraRateLimit.window).count()));
  return kOuraRateLimit;
}

sync::RateLimiter& oura_rate_limiter() {
  // One instance for the whole process; a limiter per client would let each client spend the full
  // allowance by itself.
  static sync::RateLimiter limiter;
  return limiter;
}

http::PacedClient oura_client(const Outside& outside) {
  return http::PacedClient(*outside.http(), oura_rate_limiter(), oura_rate_limit(outside.setting()));
}

Result<std::optional<std::string>> read_oura_token() {
  HALVO_ASSIGN_OR_RETURN(auto store, store::Store::open(kOuraStoreFile));
  auto value = store->get(kOuraTokenKey);
  // A missing key and a value that is no string both read as no token, not as an error; errors are
  // left to a store that does not open.
  if (!value || !value->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(value->get<std::string>());
}

Status save_oura_token(const std::string& token) {
  auto store = store::Store::open(kOuraStoreFile);
  if (!store) return fail(store.error().context("Store Build Error: "));
  if (auto saved = (*store)->set_and_save(std::string(kOuraTokenKey), token); !saved)
    return fail(saved.error().context("Save Error: "));
  return {};
}

http::Request oura_request(const Outside& outside, std::string_view endpoint, std::string_view token,
                           std::string_view query) {
  std::string url = outside.base_url("oura");
  url += "/v2/usercollection/";
  url += endpoint;
  // The question mark is written even before an empty query, so OuraPages can append its parameter
  // with an ampersand. `query` goes in as it is and must already be encoded.
  url += '?';
  url += query;
  auto request = http::Request::get(std::move(url));
  request.bearer(token);
  request.timeout = outside.timeout("oura");  // HALVO_OURA_TIMEOUT_MS
  return request;
}

http::Request oura_collection_request(const Outside& outside, std::string_view endpoint, std::string_view token,
                                      std::string_view first, std::string_view last) {
  std::string query = "start_date=";
  query += first;
  query += "&end_date=";
  query += last;
  return oura_request(outside, endpoint, token, query);
}

std::string oura_instant_query(time::Instant from, time::Instant to) {
  // The instants are encoded because their text contains colons and may contain a plus sign, which
  // a server would read as a space in a query.
  return "start_datetime=" + text::percent_encode(time::to_rfc3339(from)) +
         "&end_datetime=" + text::percent_encode(time::to_rfc3339(to));
}

bool OuraPages::is_page(const json::Value& doc) {
  // The order matters: the key may be looked up only in an object, and read only once it is known
  // to exist.
  return doc.is_object() && doc.contains("data") && doc["data"].is_array();
}

Result<std::optional<http::Request>> OuraPages::take(json::Value page) {
  if (!is_page(page)) return fail("reply without a data list");
  ++pages_;
  // The records are moved out, which is why the page is taken by value. They are added before the
  // token is checked, so an error below leaves this page's records collected.
  for (auto& record : page["data"]) records_.push_back(std::move(record));
  const auto token = page.find("next_token");
  if (token == page.end() || token->is_null()) return std::optional<http::Request>();
  if (!token->is_string()) return fail(json::invalid_type_text(*token, "a string") + " as next_token");
  const auto& text = token->get_ref<const std::string&>();
  if (text.empty()) return std::optional<http::Request>();
  // Reached only when the page names another one: a listing of exactly kOuraPageLimit pages
  // succeeds, and one more page is refused.
  if (pages_ >= kOuraPageLimit) return fail(fmt::format("Paging stopped: more than {} pages", kOuraPageLimit));
  // A token seen before would lead through the same pages again, so the listing ends with an error
  // at its first repeat.
  if (!tokens_.insert(text).second)
    return fail("Paging stopped: next_token `" + text::quoted_start(text) + "` came before");
  // Built from the first request, not the previous one, so the URL carries a single next_token
  // however many pages came before.
  http::Request next = first_;
  next.url += "&next_token=";
  next.url += text::percent_encode(text);
  return std::optional<http::Request>(std::move(next));
}

Result<rest::RestClient> rest_client_from_settings(const Outside& outside, std::string_view url_missing,
                                                   std::string_view key_missing) {
  // The address is checked first, so with both settings missing the caller gets the `url_missing`
  // text.
  auto url = outside.setting().get("SUPABASE_URL");
  if (!url) return fail(std::string(url_missing));
  auto key = outside.setting().get("SUPABASE_KEY");
  if (!key) return fail(std::string(key_missing));
  return rest::RestClient(std::move(*url), std::move(*key), outside.http());
}

http::Request oura_data_request(const rest::RestClient& rest, std::string method, std::string_view query) {
  return rest.request(std::move(method), std::string(kOuraDataPath) + std::string(query));
}

Result<std::string> oura_data_rows_text(const rest::RestClient& rest, std::string_view query, bool first_page_only) {
  auto read = rest::read_pages(rest, rest::ranged_get(rest, std::string(kOuraDataPath) + std::string(query)),
                               rest::PageLimits{.page_size = kOuraDataPageRows, .last_offset = first_page_only ? 0 : -1});
  if (read) return read->rows_text();
  const auto& e = read.error();
  // This body is returned as a success, so a caller cannot tell rows from a service's error text
  // by the Result alone. An error comes back only when there is no response to pass on.
  if (e.response) return e.response->body;  // a failure status, or a page without rows: as the service sent it
  return fail(e.error);
}

}  // namespace halvo::oura
