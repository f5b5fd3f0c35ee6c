#include "shared/db/connect_options.h"

#include <libpq-fe.h>

#include <mutex>
#include <set>

#include "platform/http/url.h"
#include "support/text/text.h"

namespace halvo::db {
namespace {

// Keywords libpq knows, from its own table.
const std::set<std::string>& libpq_keywords() {
  static const std::set<std::string> keywords = [] {
    std::set<std::string> out;
    PQconninfoOption* opts = PQconndefaults();
    for (PQconninfoOption* o = opts; o && o->keyword; ++o) out.insert(o->keyword);
    PQconninfoFree(opts);
    return out;
  }();
  return keywords;
}

}  // namespace

std::string ConnectOptions::get(std::string_view keyword) const {
  for (const auto& [k, v] : params) {
    if (k == keyword) return v;
  }
  return {};
}

void ConnectOptions::set(std::string keyword, std::string value) {
  for (auto& [k, v] : params) {
    if (k == keyword) {
      v = std::move(value);
      return;
    }
  }
  params.emplace_back(std::move(keyword), std::move(value));
}

std::string ConnectOptions::describe() const {
  std::string out = get("user");
  if (!out.empty()) out += "@";
  const std::string host = get("host");
  out += host.empty() ? "localhost" : host;
  const std::string port = get("port");
  if (!port.empty()) out += ":" + port;
  out += "/" + get("dbname");
  return out;
}

Result<ConnectOptions> connect_options_from_url(std::string_view text) {
  auto url = http::parse_url(text);
  if (!url) return fail(url.error().context("invalid database URL: "));
  if (url->scheme != "postgres" && url->scheme != "postgresql") {
    return fail("invalid database URL: unsupported scheme \"" + url->scheme + "\"");
  }
  ConnectOptions o;
  if (url->host && !url->host->empty()) {
    std::string host = text::percent_decode(*url->host);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    o.set("host", host);
  }
  o.set("port", url->port ? std::to_string(*url->port) : "5432");
  if (!url->username.empty()) o.set("user", text::percent_decode(url->username));
  if (!url->password.empty()) o.set("password", text::percent_decode(url->password));
  std::string path = url->pathname();
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (!path.empty()) o.set("dbname", text::percent_decode(path));

  std::string user_options;
  if (url->query) {
    const auto& known = libpq_keywords();
    // Decoded as libpq's URI form does: %XX only, a '+' stays a '+'.
    for (auto& [k, v] : text::decode_pairs(*url->query, text::percent_decode)) {
      if (k == "options") {
        user_options = v;
      } else if (known.count(k) && k != "password" && k != "dbname" && k != "user" && k != "host" && k != "port") {
        o.set(k, v);
      } else if (k == "host" || k == "port" || k == "user" || k == "password" || k == "dbname") {
        // libpq's URI form lets the query name these too.
        o.set(k, v);
      }
    }
  }
  if (o.get("connect_timeout").empty()) o.set("connect_timeout", "10");
  // A server that vanishes mid-statement is noticed within about a minute
  // instead of leaving the statement waiting forever.
  if (o.get("keepalives").empty()) {
    o.set("keepalives", "1");
    o.set("keepalives_idle", "30");
    o.set("keepalives_interval", "10");
    o.set("keepalives_count", "3");
  }
  if (o.get("tcp_user_timeout").empty()) o.set("tcp_user_timeout", "60000");
  // A startup parameter that connection poolers keep for each client; the
  // other session settings are made per transaction (session_settings.h),
  // and "options" goes out only when the URL names it.
  o.set("client_encoding", "UTF8");
  if (!user_options.empty()) o.set("options", user_options);
  return o;
}

}  // namespace halvo::db
