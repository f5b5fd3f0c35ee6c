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
// kKeptConnectionsPerLane connections. A lane beyond the bound is closed when
// given back. A kept connection idle for the bound of idle_bound() (a server
// or a router on the way usually forgets an idle connection after a minute or
// more, so ours goes first) is closed with its lane, whether or not a request
// comes: a reaper thread watches the idle lanes. Idle time is measured on the
// clock that counts suspend (time::Clock::boot_time()); libcurl's own clock
// stands still while the machine sleeps, and the peer of a connection kept
// across a sleep has usually dropped it without a word. So a lane that was
// kept across a suspend is closed too before any request takes it: a POST is
// never written into a connection that is long dead.
//
// A lane's descriptors (its connections and libcurl's wake-up socket pair)
// are never inherited by a child: process::SystemRunner hands a child only
// 0, 1 and 2, and every socket of the client is made close-on-exec besides.
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace halvo::env {
class Settings;
}
namespace halvo::time {
class Clock;
}

namespace halvo::http::curl {

inline constexpr long kKeptLanes = 4;
inline constexpr long kKeptConnectionsPerLane = 16;  // as many as one lane runs at once
inline constexpr long kMaxParallelPerLane = 16;
// The setting of the idle bound, in seconds (fractions allowed), and its default.
inline constexpr std::string_view kIdleBoundSetting = "HALVO_HTTP_IDLE_TIMEOUT_SECS";
inline constexpr std::chrono::seconds kDefaultIdleBound{60};
// More time than this on the boot clock than on the monotonic one since a
// lane was given back: the machine was suspended meanwhile.
inline constexpr std::chrono::seconds kSuspendSlack{2};

// How long a kept connection may stay idle: kIdleBoundSetting, else kDefaultIdleBound.
std::chrono::milliseconds idle_bound(const env::Settings& settings);

// The clock that ages kept connections (nullptr: the system's). Every idle
// lane is closed when it changes, so no lane is judged by two clocks. For tests.
void use_clock(const time::Clock* clock);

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
  // Adds a prepared transfer to the lane's multi handle; its connections are
  // the lane's from now on.
  void add(CURL* easy, std::string origin);
  // Notes that a transfer is done (before it leaves the multi handle): the
  // connection it used was in use until now.
  void finished(CURL* easy);

 private:
  Lane* lane_;
  std::vector<std::string> origins_;
};

// Sets what every easy handle of the client shares and keeps: the shared
// name and TLS-session caches, the idle age of kept connections, the
// certificates it trusts (trust_store.h) and sockets that no child process
// inherits.
void prepare_easy(CURL* easy);

}  // namespace halvo::http::curl
