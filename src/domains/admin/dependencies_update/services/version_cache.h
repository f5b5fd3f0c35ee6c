#pragma once
// The latest npm versions found so far, kept for the cache's lifetime (an
// hour for a new cache) in ".version_cache.json" in the parent folder of the
// working folder. Entries never renew the cache: all expire together.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "support/json/json.h"
#include "support/result.h"

namespace halvo::time {
class Clock;
}

namespace halvo::dependencies_update {

struct VersionCache {
  std::map<std::string, std::string> versions;
  std::uint64_t timestamp = 0;       // creation, Unix seconds
  std::uint64_t cache_duration = 0;  // lifetime in seconds

  static VersionCache fresh(const time::Clock& clock);  // empty, now, 3600
};

// The cache from the file when it can be read and is still valid (now minus
// `timestamp`, taken unsigned, below `cache_duration`); none otherwise.
std::optional<VersionCache> load_version_cache(const time::Clock& clock);
// Writes the file (through a temporary file and a rename), two-space indented.
// Packages that a still valid cache on disk holds and `cache` lacks are kept
// (a save of another process since this one loaded), with the earlier of the
// two timestamps; the file's cycle lock covers that read and the write.
Status save_version_cache(const time::Clock& clock, const VersionCache& cache);

}  // namespace halvo::dependencies_update

HALVO_JSON_EXTERN_RECORD_OF(halvo::dependencies_update, VersionCache,
                            HALVO_FIELDS(versions, timestamp, cache_duration));
