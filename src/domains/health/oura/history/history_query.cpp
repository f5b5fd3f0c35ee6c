#include "domains/health/oura/history/history_query.h"

#include <fmt/format.h>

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

std::expected<HistoryRows, rest::PageError> read_history(const rest::RestClient& rest, const HistoryQuery& query) {
  auto read = rest::read_pages(rest, rest::ranged_get(rest, history_query_path(query)), kPageRows);
  if (!read) return std::unexpected(std::move(read.error()));
  auto rows = json::parse(read->rows_text());
  if (!rows) return std::unexpected(rest::PageError{Error(ErrorKind::InvalidData, rows.error().text()), std::nullopt});
  if (!rows->is_array()) {
    return std::unexpected(rest::PageError{
        Error(ErrorKind::InvalidData, "expected an array of rows, got " + json::describe(*rows)), std::nullopt});
  }
  return HistoryRows{std::move(*rows), read->last_status};
}

}  // namespace halvo::oura
