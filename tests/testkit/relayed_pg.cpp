/*
 * Splits the host and port out of a database URL, starts a relay to them, and rebuilds the URL
 * around the relay's port, keeping user, database and query.
 */
#include "testkit/relayed_pg.h"

#include <stdexcept>

namespace halvo::test {

RelayedPg::RelayedPg(const std::string& url, std::chrono::milliseconds delay) {
  // postgres://user@host:port/dbname?query: host and port are replaced.
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) throw std::runtime_error("not a URL: " + url);
  const auto start = scheme + 3;
  const auto at = url.find('@', start);
  const auto host_start = at == std::string::npos ? start : at + 1;
  const auto host_end = url.find_first_of("/?", host_start);
  const std::string authority = url.substr(host_start, host_end == std::string::npos ? std::string::npos : host_end - host_start);
  const auto colon = authority.rfind(':');
  const std::string host = colon == std::string::npos ? authority : authority.substr(0, colon);
  const int port = colon == std::string::npos ? 5432 : std::stoi(authority.substr(colon + 1));
  relay_ = std::make_unique<TcpRelay>(host.empty() || host == "localhost" ? "127.0.0.1" : host, port, delay);
  // The relay must exist first, since its port goes into the URL.
  url_ = url.substr(0, host_start) + "127.0.0.1:" + std::to_string(relay_->port()) +
         (host_end == std::string::npos ? "" : url.substr(host_end));
}

}  // namespace halvo::test
