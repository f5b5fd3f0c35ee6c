#include "platform/http/curl_connections.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/env/seconds_setting.h"
#include "platform/env/settings.h"
#include "platform/http/trust_store.h"
#include "support/sync/mutex.h"
#include "support/time/clock.h"

namespace halvo::http::curl {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

std::atomic<const time::Clock*> g_clock{nullptr};

const time::Clock& aging_clock() {
  const time::Clock* c = g_clock.load();
  return c ? *c : time::system_clock();
}

}  // namespace

struct Lane {
  CURLM* multi = nullptr;
  std::vector<std::string> origins;  // most recent last, at most kKeptConnectionsPerLane
  // The lane's open sockets and when each was last in use (boot clock). Only
  // the thread that holds the lane touches them (libcurl opens and closes the
  // sockets in the thread that drives the multi handle, or in its cleanup).
  std::map<curl_socket_t, nanoseconds> sockets;
  // When the lane was given back, on the boot and the monotonic clock.
  nanoseconds returned_boot{0};
  nanoseconds returned_monotonic{0};

  Lane() {
    multi = curl_multi_init();
    if (!multi) return;
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, kMaxParallelPerLane);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kKeptConnectionsPerLane);
  }
  ~Lane() {
    if (multi) curl_multi_cleanup(multi);  // closes its kept connections
  }
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  bool spoke_to(std::string_view origin) const {
    return std::find(origins.begin(), origins.end(), origin) != origins.end();
  }
  void remember(std::string origin) {
    std::erase(origins, origin);
    origins.push_back(std::move(origin));
    if (origins.size() > static_cast<std::size_t>(kKeptConnectionsPerLane)) origins.erase(origins.begin());
  }

  // The boot time by which the lane must be closed: when its connection idle
  // longest reaches the bound.
  nanoseconds close_by(nanoseconds bound) const {
    nanoseconds oldest = returned_boot;
    for (const auto& [fd, used] : sockets) oldest = std::min(oldest, used);
    return oldest + bound;
  }
  // Whether the lane must not be used again: a connection idle for the bound,
  // or the machine suspended since it was given back.
  bool stale(const time::Clock& clock, nanoseconds bound) const {
    const nanoseconds boot = clock.boot_time();
    if (boot >= close_by(bound)) return true;
    const nanoseconds asleep = (boot - returned_boot) - (clock.monotonic().time_since_epoch() - returned_monotonic);
    return asleep > kSuspendSlack;
  }

  // libcurl's socket callbacks, with the lane as their data.
  // A kept connection is a descriptor that lives on; a child process started
  // meanwhile must not inherit it.
  static int opened(void* self, curl_socket_t fd, curlsocktype) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    static_cast<Lane*>(self)->sockets[fd] = aging_clock().boot_time();
    return CURL_SOCKOPT_OK;
  }
  static int closing(void* self, curl_socket_t fd) {
    static_cast<Lane*>(self)->sockets.erase(fd);
    return ::close(fd);
  }
};

namespace {

// The caches every easy handle shares, each kind of data under a lock of its
// own as libcurl asks.
class SharedCaches {
 public:
  SharedCaches() {
    share_ = curl_share_init();
    if (!share_) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedCaches::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedCaches::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, static_cast<long>(CURL_LOCK_DATA_DNS));
    curl_share_setopt(share_, CURLSHOPT_SHARE, static_cast<long>(CURL_LOCK_DATA_SSL_SESSION));
  }

  CURLSH* handle() const { return share_; }

 private:
  sync::Mutex& mutex_for(curl_lock_data data) {
    const auto i = static_cast<std::size_t>(data);
    return mutexes_[i < mutexes_.size() ? i : 0];
  }

  // libcurl holds the lock from this call to the matching unlock call; the
  // analysis cannot follow a lock across two callbacks.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) HALVO_NO_THREAD_SAFETY_ANALYSIS {
    static_cast<SharedCaches*>(self)->mutex_for(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) HALVO_NO_THREAD_SAFETY_ANALYSIS {
    static_cast<SharedCaches*>(self)->mutex_for(data).unlock();
  }

  CURLSH* share_ = nullptr;
  std::array<sync::Mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// The longest the reaper sleeps while lanes are kept: its waits run on the
// monotonic clock, which stands still in a suspend, so after one it looks
// again this soon at the latest.
constexpr milliseconds kReaperNap{5000};

// The idle lanes, the one given back last at the end, and the reaper that
// closes those idle past the bound.
class LanePool {
 public:
  Lane* take(std::string_view origin) {
    std::vector<std::unique_ptr<Lane>> closing;
    Lane* lane = nullptr;
    {
      sync::Lock lock(mutex_);
      take_stale(closing);
      if (!idle_.empty()) {
        auto it = std::find_if(idle_.rbegin(), idle_.rend(), [&](const auto& l) { return l->spoke_to(origin); });
        auto pick = it != idle_.rend() ? std::prev(it.base()) : std::prev(idle_.end());
        lane = pick->release();
        idle_.erase(pick);
      }
    }
    closing.clear();  // their connections close here, outside the lock
    return lane ? lane : new Lane;
  }

  void give_back(Lane* lane) {
    const time::Clock& clock = aging_clock();
    lane->returned_boot = clock.boot_time();
    lane->returned_monotonic = clock.monotonic().time_since_epoch();
    std::unique_ptr<Lane> closing;
    {
      sync::Lock lock(mutex_);
      idle_.emplace_back(lane);
      if (idle_.size() > static_cast<std::size_t>(kKeptLanes)) {
        closing = std::move(idle_.front());  // the one used least lately
        idle_.erase(idle_.begin());
      }
      start_reaper();
      changed_.notify_all();
    }
    // `closing` closes its connections here, outside the lock.
  }

  // Closes every idle lane.
  void close_all() {
    std::vector<std::unique_ptr<Lane>> closing;
    {
      sync::Lock lock(mutex_);
      closing = std::move(idle_);
      idle_.clear();
    }
  }

 private:
  // Moves the lanes that must close into `out`.
  void take_stale(std::vector<std::unique_ptr<Lane>>& out) HALVO_REQUIRES(mutex_) {
    const time::Clock& clock = aging_clock();
    const nanoseconds bound = idle_bound(env::process_settings());
    for (auto it = idle_.begin(); it != idle_.end();) {
      if ((*it)->stale(clock, bound)) {
        out.push_back(std::move(*it));
        it = idle_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void start_reaper() HALVO_REQUIRES(mutex_) {
    if (reaper_started_) return;
    try {
      std::thread([this] { reap(); }).detach();
      reaper_started_ = true;
    } catch (const std::system_error&) {
      // No thread to spare: lanes are still checked when a request takes one.
    }
  }

  [[noreturn]] void reap() {
    for (;;) {
      std::vector<std::unique_ptr<Lane>> closing;
      {
        sync::Lock lock(mutex_);
        while (idle_.empty()) changed_.wait(lock);
        take_stale(closing);
        if (closing.empty()) {
          const nanoseconds bound = idle_bound(env::process_settings());
          const nanoseconds now = aging_clock().boot_time();
          nanoseconds first = nanoseconds::max();
          for (const auto& lane : idle_) first = std::min(first, lane->close_by(bound));
          changed_.wait_for(lock, std::clamp<nanoseconds>(first - now, milliseconds(1), kReaperNap));
          continue;
        }
      }
      // `closing` closes its connections here, outside the lock.
    }
  }

  sync::Mutex mutex_;
  sync::CondVar changed_;  // a lane was given back
  std::vector<std::unique_ptr<Lane>> idle_ HALVO_GUARDED_BY(mutex_);
  bool reaper_started_ HALVO_GUARDED_BY(mutex_) = false;
};

// Both live as long as the process: a request still running on another
// thread while the process ends never finds them gone.
SharedCaches& shared_caches() {
  static SharedCaches* caches = new SharedCaches;
  return *caches;
}

LanePool& lane_pool() {
  static LanePool* pool = new LanePool;
  return *pool;
}

}  // namespace

std::chrono::milliseconds idle_bound(const env::Settings& settings) {
  return env::seconds_setting(settings, kIdleBoundSetting, kDefaultIdleBound);
}

void use_clock(const time::Clock* clock) {
  g_clock.store(clock);
  lane_pool().close_all();
}

std::string origin_of(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const auto authority = scheme_end + 3;
  auto end = url.find_first_of("/?#", authority);
  if (end == std::string_view::npos) end = url.size();
  std::string_view host = url.substr(authority, end - authority);
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  return std::string(url.substr(0, authority)) + std::string(host);
}

LaneLease::LaneLease(std::string_view origin) : lane_(lane_pool().take(origin)) {}

LaneLease::~LaneLease() {
  if (!lane_->multi) {
    delete lane_;
    return;
  }
  for (auto& o : origins_) lane_->remember(std::move(o));
  lane_pool().give_back(lane_);
}

CURLM* LaneLease::multi() const { return lane_->multi; }

void LaneLease::add(CURL* easy, std::string origin) {
  origins_.push_back(std::move(origin));
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Lane::opened);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, lane_);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Lane::closing);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, lane_);
  curl_multi_add_handle(lane_->multi, easy);
}

void LaneLease::finished(CURL* easy) {
  curl_socket_t fd = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD) return;
  if (auto it = lane_->sockets.find(fd); it != lane_->sockets.end()) it->second = aging_clock().boot_time();
}

void prepare_easy(CURL* easy) {
  if (CURLSH* share = shared_caches().handle()) curl_easy_setopt(easy, CURLOPT_SHARE, share);
  // libcurl's own check of a connection's age, on its own clock, before it
  // reuses one in a lane that is in use (whole seconds, at least one).
  const auto bound = idle_bound(env::process_settings());
  const long seconds = std::max<long>(1, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(bound).count()));
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, seconds);
  trust_certificates(easy, env::process_settings());
}

}  // namespace halvo::http::curl
