#pragma once
// The history read of `oura_data`: the rows whose JSON column's `day` lies within a range,
// newest day first, read in pages of the service's row cap until a short page.
#include <string>
#include <string_view>

#include "platform/http/http.h"
#include "support/json/json.h"

namespace halvo::oura {

struct HistoryQuery {
  std::string column;  // resilience, cardiovascular_age
  std::string start;   // inserted as given into the address
  std::string end;
};

// <base>/rest/v1/oura_data?<c>->>day=gte.<start>&<c>->>day=lte.<end>&order=<c>->>day.desc&select=date,<c>
std::string history_query_url(std::string_view base, const HistoryQuery& query);

struct HistoryFailure {
  enum class Kind { transport, status, not_rows } kind;
  std::string text;          // the client's or the reader's text
  std::string status;        // "<code> <reason>" for status failures
  std::optional<std::string> body;  // the body text of a status failure, none when unreadable
};

// Every row, in the order of the pages.
std::expected<json::Value, HistoryFailure> read_history(http::Client& client, const std::string& base,
                                                        const std::string& key, const HistoryQuery& query);

// The status as the logs write it: code, blank, reason phrase (or "<unknown status code>").
inline std::string status_line(int status) { return http::status_text(status); }

}  // namespace halvo::oura
