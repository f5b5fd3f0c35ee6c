#pragma once
// The history read of `oura_data`: the rows whose JSON column's `day` lies within a range,
// newest day first, read page by page to the end of the list.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http.h"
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

struct HistoryFailure {
  enum class Kind { transport, status, not_rows } kind;
  std::string text;          // the client's or the reader's text
  std::string status;        // "<code> <reason>" for status failures
  std::optional<std::string> body;  // the body text of a status failure, none when unreadable
};

struct HistoryRows {
  json::Value rows;  // every row, in the order of the pages
  int status = 0;    // of the last page read
};

// Every row of the query, read page by page from the client's base address.
std::expected<HistoryRows, HistoryFailure> read_history(const rest::RestClient& rest, const HistoryQuery& query);

}  // namespace halvo::oura
