#pragma once
// The routine module's client of the hosted database's REST interface: the
// stored SUPABASE_URL followed by "/rest/v1", the stored SUPABASE_KEY, and the
// HTTP client. Each routine command builds its own, so changed settings take
// effect with the next command.
//
// Error texts of its operations: a context ("Failed to save session: "), then
// "<code> <reason>" (or "<code> <unknown status code>"), some with " - " and
// the answer's body; a request without an answer fails with the HTTP
// client's own text.
#include <string>
#include <string_view>

#include "shared/rest/rest_client.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::lumen_day {

struct SupabaseClient {
  rest::RestClient rest;
};

// On the room's HTTP client; "Failed to get Supabase config: " + the settings error.
Result<SupabaseClient> new_supabase_client(const Outside& outside);

// "<context><code> <reason>"
std::string status_failure(std::string_view context, const http::Response& response);
// Nothing for a 2xx answer; else "<context><code> <reason>", or the
// transport error's own text when no answer came.
Status expect_success(Result<http::Response> response, std::string_view context);
// "<context><code> <reason> - <body>"
std::string status_body_failure(std::string_view context, const http::Response& response);

// Every row a GET of `path_and_query` selects, read page by page to the end the service
// marks (rest::read_pages), as one JSON array text for the caller's reader; a later page
// that is no list comes back as its body, for the reader to refuse. Errors: the client's
// text; status_failure (status_body_failure with `with_body`); `context` + the page
// reader's text when the service does not page as asked.
Result<std::string> read_all_rows(const SupabaseClient& client, std::string path_and_query, std::string_view context,
                                  bool with_body = false);

}  // namespace halvo::lumen_day
