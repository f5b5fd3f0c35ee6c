#pragma once
// What every Oura sync shares: the API's base address, the token in the Oura store file, the
// requests to the usercollection endpoints and the addresses of the stored days.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http.h"
#include "platform/http/paced_client.h"
#include "shared/rest/rest_client.h"
#include "support/json/json.h"
#include "support/result.h"
#include "support/time/types.h"

namespace halvo {
struct Outside;
}
namespace halvo::env {
class Settings;
}

namespace halvo::oura {

inline constexpr std::string_view kOuraStoreFile = "halvo_oura_store.json";
inline constexpr std::string_view kOuraTokenKey = "oura_token";

// The service's documented limit: 5000 requests in any five minutes (counted per token and per
// application), beyond which it answers 429.
inline constexpr sync::RateLimit kOuraRateLimit{5000, std::chrono::minutes(5)};

// HALVO_OURA_RATE_LIMIT of `settings` ("N/S": at most N requests in any S seconds) when set,
// else kOuraRateLimit; a value of another form is logged as a warning (once for each value)
// and kOuraRateLimit holds.
sync::RateLimit oura_rate_limit(const env::Settings& settings);

// The pace of every Oura request of the process, whichever command sends it.
sync::RateLimiter& oura_rate_limiter();

// The room's HTTP client for requests to the service: within the oura_rate_limit() of the
// room's settings, paced together with every other Oura request of the process. Requests to
// the hosted database do not go through it. Lives no longer than `outside`.
http::PacedClient oura_client(const Outside& outside);

// The token as stored: the store's own error text when the file cannot be opened; none when
// the key is missing or does not hold a JSON string (an empty string is a token).
Result<std::optional<std::string>> read_oura_token();

// Sets `oura_token` to the token as given and saves. Errors: "Store Build Error: " or
// "Save Error: " followed by the store's text.
Status save_oura_token(const std::string& token);

// GET <base>/v2/usercollection/<endpoint>?<query> with the token as bearer (masked wherever
// requests are described) and the service's time limit, both from the room's settings
// (HALVO_OURA_BASE_URL and HALVO_OURA_TIMEOUT_MS, else the public address and the default).
http::Request oura_request(const Outside& outside, std::string_view endpoint, std::string_view token,
                           std::string_view query);

// The same for the endpoints asked by days: ?start_date=<first>&end_date=<last>.
http::Request oura_collection_request(const Outside& outside, std::string_view endpoint, std::string_view token,
                                      std::string_view first, std::string_view last);

// The query of the heart-rate endpoint, which is asked by instants:
// start_datetime=<from>&end_datetime=<to>, each RFC 3339 with its offset and percent-escaped
// (a '+' left as it is would reach the service as a blank).
std::string oura_instant_query(time::Instant from, time::Instant to);

// Every listing answers a page: `data`, and `next_token`, the token of the next page, null on
// the last. The next page is asked with the same query and `next_token` added.
inline constexpr int kOuraPageLimit = 100;

// The pages of one listing, followed one after the other. Each page's document is handed to
// take(), which keeps its `data` elements and names the request of the next page, if any.
class OuraPages {
 public:
  explicit OuraPages(http::Request first) : first_(std::move(first)) {}

  // Whether a document is a page of a listing: an object with a `data` list.
  static bool is_page(const json::Value& doc);

  const http::Request& first_request() const { return first_; }

  // Takes the page just read; the request of the next page, or none after the last. Errors:
  // "reply without a data list", a `next_token` that is no text, one that came before (the
  // service would be asked the same page again) and one past kOuraPageLimit pages.
  Result<std::optional<http::Request>> take(json::Value page);

  // The `data` elements of every page taken, in page order.
  json::Value take_records() { return std::move(records_); }

 private:
  http::Request first_;
  json::Value records_ = json::Value::array();
  std::set<std::string, std::less<>> tokens_;
  int pages_ = 0;
};

// The stored days in the hosted database: <SUPABASE_URL>/rest/v1/oura_data.
inline constexpr std::string_view kOuraDataPath = "/rest/v1/oura_data";

// A REST client on SUPABASE_URL / SUPABASE_KEY of the room's settings, sending through the
// room's HTTP client; the error text names the missing one as the caller words it.
Result<rest::RestClient> rest_client_from_settings(const Outside& outside, std::string_view url_missing,
                                                   std::string_view key_missing);

// The request of `method` to kOuraDataPath + `query`, with the client's headers.
http::Request oura_data_request(const rest::RestClient& rest, std::string method, std::string_view query);

// Every stored row a GET of kOuraDataPath + `query` selects, read page by page (the query
// orders the rows), as one JSON array text. An answer that holds no rows (an error status,
// a body that is no array) comes back as it is, for the caller's reader to refuse; a
// transport failure is the client's text, a service that does not page as asked the
// reader's. `first_page_only`: no page after the first is asked for, for a query that names its
// own limit (a service counts the rows its filter selects, not those the limit leaves).
Result<std::string> oura_data_rows_text(const rest::RestClient& rest, std::string_view query,
                                        bool first_page_only = false);

}  // namespace halvo::oura
