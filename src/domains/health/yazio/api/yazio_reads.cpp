/*
 * Reads a day's summary, goals and consumed items, or a single product, from the Yazio API. The
 * four functions differ in path, record type and HTTP client, and leave the rest to
 * authorised_get, which obtains a token, sends the GET and decodes the answer.
 */
#include "domains/health/yazio/api/yazio_reads.h"

#include "domains/health/yazio/commands/yazio_dates.h"
#include "support/result.h"

namespace halvo::yazio {
namespace {

template <class T>
Result<T> authorised_get(YazioClient& client, http::Client& http, const std::string& path) {
  // Asked for before each read, so a token that has expired between two reads is replaced here; a
  // login error returns at once, before the GET is built.
  HALVO_ASSIGN_OR_RETURN(auto token, client.auth().request_password_token());
  http::Headers headers{{"Authorization", "Bearer " + token.access_token}};
  return fetch_yazio_json<T>(http, client.options(), "GET", path, headers);
}

std::string day_of(const YazioClient& client, std::optional<time::Instant> at) {
  // The fallback uses the clock from the options, the same one that decides whether the token has
  // expired.
  return format_yazio_date(at ? *at : client.options().clock->now());
}

}  // namespace

Result<UserDailySummary> fetch_daily_summary(YazioClient& client, std::optional<time::Instant> at) {
  return authorised_get<UserDailySummary>(client, client.user_http(),
                                          "/user/widgets/daily-summary?date=" + day_of(client, at));
}

Result<UserGoals> fetch_goals(YazioClient& client, std::optional<time::Instant> at) {
  return authorised_get<UserGoals>(client, client.user_http(), "/user/goals/unmodified?date=" + day_of(client, at));
}

Result<UserConsumedItemsResponse> fetch_user_consumed_items(YazioClient& client, std::optional<time::Instant> at) {
  return authorised_get<UserConsumedItemsResponse>(client, client.user_http(),
                                                   "/user/consumed-items?date=" + day_of(client, at));
}

Result<std::optional<Product>> fetch_product(YazioClient& client, std::string_view product_id) {
  return authorised_get<std::optional<Product>>(client, client.product_http(), "/products/" + std::string(product_id));
}

}  // namespace halvo::yazio
