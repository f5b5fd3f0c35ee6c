/*
 * Opens the REST connection from the stored settings and turns what comes back into rows or one
 * error text. Single requests end in expect_success and long reads in read_all_rows; both take
 * their status wording from status_failure, so a failed status reads the same either way.
 * status_body_failure extends that text with the start of the answer's body.
 */
#include "domains/productivity/lumen_day/backend/supabase.h"

#include "config/connection_store.h"
#include "platform/outside/outside.h"
#include "shared/rest/paged_reader.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::lumen_day {
namespace {

// Rows asked for per request: the most the hosted service hands out by default.
constexpr long kPageRows = 1000;

}  // namespace

Result<SupabaseClient> new_supabase_client(const Outside& outside) {
  auto settings = config::load_supabase_config();
  if (!settings) return fail(settings.error().context("Failed to get Supabase config: "));
  return SupabaseClient{rest::RestClient(settings->url + "/rest/v1", std::move(settings->key), outside.http())};
}

std::string status_failure(std::string_view context, const http::Response& response) {
  return std::string(context) + http::status_text(response.status);
}

Status expect_success(Result<http::Response> response, std::string_view context) {
  // Must come first: without an answer there is no response to dereference below.
  HALVO_TRY(response);
  if (!response->success()) return fail(status_failure(context, *response));
  return {};
}

std::string status_body_failure(std::string_view context, const http::Response& response) {
  return status_failure(context, response) + " - " + text::quoted_start(response.text());
}

Result<std::string> read_all_rows(const SupabaseClient& client, std::string path_and_query, std::string_view context,
                                  bool with_body) {
  auto read = rest::read_pages(client.rest, rest::ranged_get(client.rest, std::move(path_and_query)), kPageRows);
  if (read) return read->rows_text();
  const auto& e = read.error();
  // The response is read only inside the branches whose check has picked that case. A failure that
  // matches none of them is passed on at the end without the context.
  if (e.failed_status())
    return fail(e.kind(), with_body ? status_body_failure(context, *e.response) : status_failure(context, *e.response));
  if (e.not_rows()) return e.response->text();
  if (e.kind() == ErrorKind::InvalidData) return fail(e.kind(), std::string(context) + e.text());
  return fail(e.error);
}

}  // namespace halvo::lumen_day
