#pragma once
// The dashboard's reader of tracked rows: the table `timehalvo` read over the
// hosted database's REST interface, page by page through the shared page reader.
//
// Error texts (the front end sees them unchanged):
//   "Fehler bei der Anfrage: " + the HTTP client's text            (transport)
//   "Fehlerhafte Antwort von Supabase: " + "<code> <reason>"        (status outside 200..299)
//       [+ " - " + the response text, when the caller asks for it]
//   "Fehler beim Parsen der Aktivitäten: " + the reader's text      (a page that is no row list)
#include <string>
#include <string_view>
#include <vector>

#include "domains/productivity/timehalvo/time_tracking/tracking_records.h"
#include "shared/rest/rest_client.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::dashboard {

inline constexpr std::string_view kTablePath = "/rest/v1/timehalvo";

// Rows asked for per page: the most the hosted service hands out per request.
inline constexpr long kActivityPageSize = 1000;

struct PageRules {
  long page_size = kActivityPageSize;
  // No page is asked for whose first row lies beyond this offset; negative: no limit.
  long max_offset = -1;
  // Whether an error status carries the response text behind " - ".
  bool status_with_body = false;
};

// The rows of `path_and_query` (appended to the client's base), pages of
// `rules.page_size` rows from offset 0 on, read to the end the service marks
// (rest::read_pages) or until the next offset would pass `rules.max_offset`.
// A service that does not page as asked fails with
// "Fehlerhafte Antwort von Supabase: " + the reader's text.
Result<std::vector<time_tracking::Activity>> fetch_activity_pages(const rest::RestClient& client,
                                                             std::string_view path_and_query,
                                                             const PageRules& rules);

// A client on the settings SUPABASE_URL and SUPABASE_KEY as the room's
// settings hold them now (an unset one, or one that is not UTF-8, reads as
// the empty text), through the room's HTTP client.
rest::RestClient table_client(const Outside& outside);

}  // namespace halvo::dashboard
