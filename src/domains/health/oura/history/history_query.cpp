#include "domains/health/oura/history/history_query.h"

#include <fmt/format.h>

#include "shared/rest/paged_reader.h"

namespace halvo::oura {
namespace {

// Rows asked for per request: the most the hosted service hands out by default.
constexpr long kPageRows = 1000;

}  // namespace

std::string history_query_path(const HistoryQuery& q) {
  return fmt::format("/rest/v1/oura_data?{}->>day=gte.{}&{}->>day=lte.{}&order={}->>day.desc&select=date,{}", q.column,
                     q.start, q.column, q.end, q.column, q.column);
}

std::string history_query_url(std::string_view base, const HistoryQuery& q) {
  return std::string(base) + history_query_path(q);
}

std::expected<HistoryRows, HistoryFailure> read_history(const rest::RestClient& rest, const HistoryQuery& query) {
  auto read = rest::read_pages(rest, rest::ranged_get(rest, history_query_path(query)), kPageRows);
  if (!read) {
    const auto& e = read.error();
    if (e.failed_status())
      return std::unexpected(
          HistoryFailure{HistoryFailure::Kind::status, {}, e.response->status_text(), e.response->text()});
    if (e.kind() == ErrorKind::InvalidData)  // a page without rows, or no paging as asked
      return std::unexpected(HistoryFailure{HistoryFailure::Kind::not_rows, e.text(), {}, {}});
    return std::unexpected(HistoryFailure{HistoryFailure::Kind::transport, e.text(), {}, {}});
  }
  auto rows = json::parse(read->rows_text());
  if (!rows) return std::unexpected(HistoryFailure{HistoryFailure::Kind::not_rows, rows.error().text(), {}, {}});
  if (!rows->is_array()) {
    return std::unexpected(HistoryFailure{HistoryFailure::Kind::not_rows,
                                          "expected an array of rows, got " + json::describe(*rows), {}, {}});
  }
  return HistoryRows{std::move(*rows), read->last_status};
}

}  // namespace halvo::oura
