// The local REST server's query readers: the query string, the filters
// (or=/and= groups included), select= and order= against a fixed table. No
// crash, whatever the input; names never reach SQL unchecked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rs = halvo::rest_server;
  static const rs::Table table{"items", {"id", "name", "data", "created_at", "count"}, {"id"}};
  std::string_view raw(reinterpret_cast<const char*>(data), size);

  auto query = rs::parse_query(raw);
  rs::SqlBuilder sql;
  (void)rs::where_conditions(table, query, sql);
  for (const auto& [key, value] : query) {
    rs::SqlBuilder s;
    if (key == "select") (void)rs::select_list(table, value, s);
    if (key == "order") (void)rs::order_clause(table, value, s);
  }
  rs::SqlBuilder whole;
  (void)rs::select_list(table, raw, whole);
  (void)rs::order_clause(table, raw, whole);
  std::string alias;
  (void)rs::column_expr(table, raw, whole, &alias);
  (void)rs::split_top_level(raw);
  return 0;
}
