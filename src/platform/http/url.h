#pragma once
// A URL parser that follows the WHATWG URL Standard (no base URL), for the
// parts this system uses: special and non-special schemes, user information,
// hosts (domains, IPv4, IPv6, opaque hosts), ports, paths, query and fragment.
// The database settings accept a URL exactly when this parser does, and the
// database connection is built from the parsed parts; deep links and the
// OAuth callbacks are read with it too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace halvo::http {

struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // percent-encoded as the standard serialises it
  std::string password;  // percent-encoded
  std::optional<std::string> host;  // serialised host ("[::1]" for IPv6); none for "mailto:x"
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  bool opaque_path = false;
  std::vector<std::string> path;  // segments (one element holding the whole path when opaque)
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  bool special() const;
  // The standard's serialisation (href).
  std::string href() const;
  // "/a/b" (or the opaque path).
  std::string pathname() const;
};

// Parses `input`; the error text names the first validation failure that ends parsing.
Result<Url> parse_url(std::string_view input);

}  // namespace halvo::http
