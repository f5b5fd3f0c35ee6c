#include "domains/admin/dependencies_update/services/version_cache.h"

#include <algorithm>
#include <filesystem>

#include "domains/admin/dependencies_update/models/records.h"
#include "platform/files/atomic_file.h"
#include "platform/files/cycle_lock.h"
#include "platform/files/read_file.h"
#include "support/result.h"

namespace halvo::dependencies_update {

namespace {

std::filesystem::path cache_path() { return std::filesystem::path("..") / ".version_cache.json"; }

}  // namespace

VersionCache VersionCache::fresh(const time::Clock& clock) { return VersionCache{{}, unix_now(clock), 3600}; }

std::optional<VersionCache> load_version_cache(const time::Clock& clock) {
  auto bytes = files::read_file_bytes(cache_path());
  if (!bytes) return std::nullopt;
  auto cache = json::from_text<VersionCache>(*bytes);
  if (!cache) return std::nullopt;
  if (unix_now(clock) - cache->timestamp >= cache->cache_duration) return std::nullopt;
  return std::move(*cache);
}

Status save_version_cache(const time::Clock& clock, const VersionCache& cache) {
  // Another process may have cached other packages since this one read the
  // file: under the file's cycle lock, what is cached there now is kept.
  HALVO_ASSIGN_OR_RETURN(const auto cycle, files::CycleLock::acquire(cache_path()));
  VersionCache merged = cache;
  if (auto current = load_version_cache(clock)) {
    for (const auto& [name, version] : current->versions) merged.versions.emplace(name, version);
    merged.timestamp = std::min(merged.timestamp, current->timestamp);  // no entry outlives its own life
  }
  return files::write_file_atomic(cache_path(), json::to_pretty_text(merged));
}

}  // namespace halvo::dependencies_update

HALVO_JSON_RECORD_INSTANCE(halvo::dependencies_update::VersionCache);
