/*
 * Keeps looked-up versions in a JSON file between runs, so that they can be reused until they
 * expire. Loading treats every failure as having no cache, while saving reports its failure to the
 * caller.
 */
#include "domains/admin/scripts/dependencies_update/services/version_cache.h"

#include <filesystem>

#include "domains/admin/scripts/dependencies_update/models/records.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"

namespace halvo::deps {

namespace {

// Relative to the working directory, one level above it, so load and save meet the same file only
// while that directory stays the same.
std::filesystem::path cache_path() { return std::filesystem::path("..") / ".version_cache.json"; }

}  // namespace

// An empty cache stamped with the current time and a lifetime of 3600 seconds, one hour.
VersionCache VersionCache::fresh() { return VersionCache{{}, unix_now(), 3600}; }

// A missing file, unreadable JSON and an expired cache all give nullopt, so the caller cannot tell
// them apart and needs only one fallback.
std::optional<VersionCache> load_version_cache() {
  auto bytes = files::read_file_bytes(cache_path());
  if (!bytes) return std::nullopt;
  auto cache = json::from_text<VersionCache>(*bytes);
  if (!cache) return std::nullopt;
  // The lifetime is the one stored in the file. With 3600, a cache aged 3599 seconds is still used
  // and one aged 3600 is not.
  if (unix_now() - cache->timestamp >= cache->cache_duration) return std::nullopt;
  // The move hands over the stored cache; returning *cache alone would copy it.
  return std::move(*cache);
}

Status save_version_cache(const VersionCache& cache) {
  return files::write_file_atomic(cache_path(), json::to_pretty_text(cache));
}

}  // namespace halvo::deps

HALVO_JSON_RECORD_INSTANCE(halvo::deps::VersionCache);
