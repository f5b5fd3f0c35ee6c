#pragma once
// One request as the route handlers see it and the answer they give.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pg_conn.h"
#include "support/json/value.h"

namespace halvo::rest_server {

struct Exchange {
  std::string method;
  std::string path;       // decoded
  std::string raw_query;  // as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string header(const std::string& name) const;  // first value, case-insensitive
  bool has_header(const std::string& name) const;
};

struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

// The JSON error body of the REST interface: {"code","details","hint","message"}.
Answer api_error(int status, const std::string& code, const std::string& message,
                 const std::optional<std::string>& details = std::nullopt,
                 const std::optional<std::string>& hint = std::nullopt);

// A database error as the REST interface reports it (status by SQLSTATE).
Answer db_error(const PgError& e);

int status_for_sqlstate(const std::string& sqlstate);

bool iequals(const std::string& a, const std::string& b);

}  // namespace halvo::rest_server
