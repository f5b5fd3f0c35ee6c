/*
 * Reads all tracking sessions from the service, page by page, and returns them as one JSON text.
 * Any failure ends the whole read, so a caller does not get a partial list; errors are sorted by
 * whether the service refused, the body was not rows, or the request itself failed.
 */
#include <fmt/format.h>

#include "domains/productivity/timehalvo/time_tracking/tracking_sessions.h"
#include "domains/productivity/timehalvo/time_tracking/session_rest.h"
#include "shared/rest/paged_reader.h"
#include "support/result.h"

namespace halvo::time_tracking {

Result<std::string> fetch_tracking_sessions(const Outside& outside) {
  const auto at = origin("fetch_tracking_sessions");
  log::info(kLogDomain, at, "Fetching tracking sessions from Supabase");
  HALVO_ASSIGN_OR_RETURN(auto client, session_client(outside));
  // A fixed order keeps the pages apart; the service caps rows per request, so the list is read
  // page by page.
  const std::string path = fmt::format("{}?select=*&order=created_at.asc,id.asc", kTablePath);
  log::info(kLogDomain, at,
            fmt::format("Supabase config loaded, preparing request - URL: {}, Has Key: {}", client.base() + path,
                        has_key(client)));

  auto read = rest::read_pages(
      client, rest::ranged_get(client, path, {{"Accept", "application/json"}, {"Range-Unit", "items"}}),
      kSessionPageSize);
  if (!read) {
    const auto& e = read.error();
    // Tested first, because e.response is dereferenced only in this branch.
    if (e.failed_status()) {
      log::error(kLogDomain, at,
                 fmt::format("Supabase error response - Status: {}, Body: {}", e.response->status, e.response->text()));
      return fail(e.kind(), rest::supabase_error_text(*e.response));
    }
    log::error(kLogDomain, at, fmt::format("Request failed - Error: {}", e.text()));
    // Only an unreadable body gets the parse prefix; other errors go on unchanged.
    if (e.not_rows()) return fail(e.kind(), "Failed to parse response: " + e.text());
    return fail(e.error);
  }
  std::string answer = read->rows_text();
  // The status is that of the last page, the length that of the joined text in bytes.
  log::info(kLogDomain, at,
            fmt::format("Sessions fetched successfully - Status: {}, Body Length: {}", read->last_status, answer.size()));
  return answer;
}

}  // namespace halvo::time_tracking
