#pragma once
// The connections the libcurl client keeps between requests, so the requests
// of one call, the pages of a list and later commands to the same host find a
// connection already open (no new TCP and TLS handshakes).
//
// libcurl keeps finished connections in the cache of the multi handle that ran
// them. A cache may be used by one thread at a time (libcurl shares a
// connection cache between concurrent threads only with known faults), so the
// client holds a few multi handles, "lanes": a request takes an idle lane for
// as long as it runs, preferably one that has spoken to its host lately, and
// gives it back with its connections. Concurrent commands get lanes of their
// own. The name-resolution and TLS-session caches are shared by every lane
// (libcurl's share interface, locked per kind of data), so a new connection
// to a known host resolves no name and resumes its TLS session.
//
// Bounds: at most kKeptLanes idle lanes, each keeping at most
// kKeptConnectionsPerLane connections, none idle longer than kMaxIdleAge
// (a server usually closes an idle connection after a minute or more, so
// ours goes first). A lane beyond the bound is closed when given back.
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace halvo::http::curl {

inline constexpr long kKeptLanes = 4;
inline constexpr long kKeptConnectionsPerLane = 16;  // as many as one lane runs at once
inline constexpr long kMaxParallelPerLane = 16;
inline constexpr std::chrono::seconds kMaxIdleAge{60};

struct Lane;

// "scheme://host:port" of a normalised URL (the key a lane remembers).
std::string origin_of(std::string_view url);

// Holds a lane for its scope; gives it back, with the origins it spoke to.
class LaneLease {
 public:
  explicit LaneLease(std::string_view origin);
  ~LaneLease();
  LaneLease(const LaneLease&) = delete;
  LaneLease& operator=(const LaneLease&) = delete;

  CURLM* multi() const;  // nullptr when no multi handle could be made
  void spoke_to(std::string origin);

 private:
  Lane* lane_;
  std::vector<std::string> origins_;
};

// Sets what every easy handle of the client shares and keeps: the shared
// name and TLS-session caches, the idle age of kept connections, and sockets
// that no child process inherits.
void prepare_easy(CURL* easy);

}  // namespace halvo::http::curl
