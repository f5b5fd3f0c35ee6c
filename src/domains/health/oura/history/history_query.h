#pragma once
// The history read of `oura_data`: the rows whose JSON column's `day` lies within a range,
// newest day first, read page by page to the end of the list.
#include <expected>
#include <string>
#include <string_view>

#include "shared/rest/paged_reader.h"
#include "shared/rest/rest_client.h"
#include "support/json/json.h"

namespace halvo::oura {

struct HistoryQuery {
  std::string column;  // resilience, cardiovascular_age
  std::string start;   // inserted as given into the address
  std::string end;
};

// /rest/v1/oura_data?<c>->>day=gte.<start>&<c>->>day=lte.<end>&order=<c>->>day.desc&select=date,<c>
std::string history_query_path(const HistoryQuery& query);
// The same behind the base address.
std::string history_query_url(std::string_view base, const HistoryQuery& query);

struct HistoryRows {
  json::Value rows;  // every row, in the order of the pages
  int status = 0;    // of the last page read
};

// Every row of the query, read page by page from the client's base address.
// Fails as rest::read_pages does (no answer: Unavailable or TimedOut; a status
// outside 200..299: the status's kind, the answer in `response`), and with
// InvalidData where the rows are no JSON array.
std::expected<HistoryRows, rest::PageError> read_history(const rest::RestClient& rest, const HistoryQuery& query);

}  // namespace halvo::oura
