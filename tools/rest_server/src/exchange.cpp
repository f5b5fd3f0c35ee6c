#include "exchange.h"

#include <strings.h>

#include "support/json/json.h"

namespace halvo::rest_server {

bool iequals(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string Exchange::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return {};
}

bool Exchange::has_header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return true;
  }
  return false;
}

Answer api_error(int status, const std::string& code, const std::string& message,
                 const std::optional<std::string>& details, const std::optional<std::string>& hint) {
  json::OrderedValue j;
  j["code"] = code;
  j["details"] = details ? json::OrderedValue(*details) : json::OrderedValue(nullptr);
  j["hint"] = hint ? json::OrderedValue(*hint) : json::OrderedValue(nullptr);
  j["message"] = message;
  Answer a;
  a.status = status;
  // Names from the request may hold invalid UTF-8: the writer replaces it, never a fault.
  a.body = json::write(j);
  return a;
}

int status_for_sqlstate(const std::string& s) {
  auto starts = [&](const char* p) { return s.rfind(p, 0) == 0; };
  if (s == "23503" || s == "23505") return 409;
  if (s == "25006") return 405;
  if (s == "42883" || s == "42P01") return 404;
  if (s == "42501") return 403;
  if (s == "P0001") return 400;
  if (starts("08") || starts("53")) return 503;
  if (starts("28") || starts("0L") || starts("0P")) return 403;
  if (starts("54")) return 413;
  if (starts("09") || starts("25") || starts("2D") || starts("38") || starts("39") || starts("3B") ||
      starts("40") || starts("55") || starts("57") || starts("58") || starts("F0") || starts("HV") ||
      starts("P0") || starts("XX") || s == "42P17") {
    return 500;
  }
  return 400;
}

Answer db_error(const PgError& e) {
  return api_error(status_for_sqlstate(e.sqlstate), e.sqlstate, e.message, e.detail, e.hint);
}

}  // namespace halvo::rest_server
