#pragma once
// libpq connection settings built from a database URL. The URL is parsed with
// the WHATWG parser (url.h), not libpq's own, so every URL the settings accept
// connects; user name, password and database name are percent-decoded.
// Query parameters that name libpq options are passed on; others are ignored.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace halvo::db {

struct ConnectOptions {
  // libpq keywords and values, in order (host, port, user, password, dbname, ...).
  std::vector<std::pair<std::string, std::string>> params;

  // The value of a keyword, or "" when absent.
  std::string get(std::string_view keyword) const;
  void set(std::string keyword, std::string value);
  // "user@host:port/dbname": never the password.
  std::string describe() const;
};

// Settings every connection gets: client encoding UTF8, connect_timeout 10 s
// unless the URL names one, and TCP keepalives with a 60 s user time-out so a
// vanished server ends a statement. Nothing else goes to the server at
// start-up (a connection pooler refuses what it does not know): the startup
// parameter "options" only when the URL gives it; DateStyle, TimeZone and the
// statement time limit are set inside each transaction (session_settings.h).
Result<ConnectOptions> connect_options_from_url(std::string_view url);

}  // namespace halvo::db
