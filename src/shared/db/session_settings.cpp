#include "shared/db/session_settings.h"

#include <fmt/format.h>

namespace halvo::db {

std::string session_settings_sql(std::optional<std::chrono::milliseconds> statement_timeout) {
  std::string sql = "SELECT set_config('DateStyle', 'ISO, MDY', true), set_config('TimeZone', 'UTC', true)";
  if (statement_timeout) {
    sql += fmt::format(", set_config('statement_timeout', '{}', true)", statement_timeout->count());
  }
  return sql;
}

}  // namespace halvo::db
