/*
 * Builds the metadata record of a run from its start and end seconds, its configuration and two
 * counts. Everything but the fresh analysis id follows from the arguments: the duration is worked
 * out first, and the throughput rests on it.
 */
#include "domains/admin/code_analysis/comment_density/services/density_metadata.h"

#include "support/time/format.h"
#include "support/uuid.h"

namespace halvo::comment_density {

AnalysisMetadata build_density_metadata(std::int64_t start, std::int64_t end, const AnalysisConfig& config,
                                        std::uint64_t files, std::uint64_t errors) {
  AnalysisMetadata m;
  m.start_time = start;
  m.end_time = end;
  m.config = config;
  m.analysis_id = uuid::new_v4().to_string();
  m.timestamp = time::format_unix_seconds(start, "%Y-%m-%d %H:%M:%S").value_or("Unknown");
  // Both ends are cast before subtracting, so a distant pair cannot overflow the signed type.
  std::uint64_t seconds = end > start ? static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start) : 0;
  m.duration_ms = seconds * 1000;
  m.version = "1.0.0";
  if (seconds > 0) m.files_per_second = static_cast<double>(files) / static_cast<double>(seconds);
  // Derived from the file count alone, at 1024 bytes a file: 2048 files give 2.0.
  m.memory_usage_mb = static_cast<double>(files) * 1024.0 / 1048576.0;
  m.cache_hit_rate = std::nullopt;
  m.error_rate = files == 0 ? 0.0 : static_cast<double>(errors) / static_cast<double>(files);
  return m;
}

}  // namespace halvo::comment_density
