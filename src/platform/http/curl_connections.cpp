#include "platform/http/curl_connections.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <memory>

#include "support/sync/mutex.h"

namespace halvo::http::curl {

struct Lane {
  CURLM* multi = nullptr;
  std::vector<std::string> origins;  // most recent last, at most kKeptConnectionsPerLane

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

// The idle lanes, the one given back last at the end.
class LanePool {
 public:
  Lane* take(std::string_view origin) {
    {
      sync::Lock lock(mutex_);
      if (!idle_.empty()) {
        auto it = std::find_if(idle_.rbegin(), idle_.rend(), [&](const auto& l) { return l->spoke_to(origin); });
        auto pick = it != idle_.rend() ? std::prev(it.base()) : std::prev(idle_.end());
        Lane* lane = pick->release();
        idle_.erase(pick);
        return lane;
      }
    }
    return new Lane;
  }

  void give_back(Lane* lane) {
    std::unique_ptr<Lane> closing;
    {
      sync::Lock lock(mutex_);
      idle_.emplace_back(lane);
      if (idle_.size() > static_cast<std::size_t>(kKeptLanes)) {
        closing = std::move(idle_.front());  // the one used least lately
        idle_.erase(idle_.begin());
      }
    }
    // `closing` closes its connections here, outside the lock.
  }

 private:
  sync::Mutex mutex_;
  std::vector<std::unique_ptr<Lane>> idle_ HALVO_GUARDED_BY(mutex_);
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

// A kept connection is a descriptor that lives on; a child process started
// meanwhile must not inherit it.
int close_on_exec(void*, curl_socket_t fd, curlsocktype) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return CURL_SOCKOPT_OK;
}

}  // namespace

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

void LaneLease::spoke_to(std::string origin) { origins_.push_back(std::move(origin)); }

void prepare_easy(CURL* easy) {
  if (CURLSH* share = shared_caches().handle()) curl_easy_setopt(easy, CURLOPT_SHARE, share);
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(kMaxIdleAge.count()));
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &close_on_exec);
}

}  // namespace halvo::http::curl
