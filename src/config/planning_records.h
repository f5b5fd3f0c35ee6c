#pragma once
// The planning configuration: every workspace with its aspects, and the capacity settings.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "support/json/json.h"

namespace halvo::config {

// The settings of one aspect of a workspace. Every field is required when read.
struct AspectConfig {
  double hours = 0;
  std::string status;  // the dashboard counts "Include"
  bool carryover = false;
  bool count_hours = false;
  bool count_plan = false;
  std::string color;

  bool operator==(const AspectConfig&) const = default;
};

// Capacity settings. A field absent from JSON reads as 0 (the settings table has its own defaults).
struct Settings {
  double daily_capacity_weekday = 0;
  double daily_capacity_weekend = 0;
  double minimum_chunk_hours = 0;
  double chunk_size = 0;
  std::uint32_t max_chunk_per_task = 0;

  bool operator==(const Settings&) const = default;
};

using AspectMap = std::map<std::string, AspectConfig>;

// JSON form: {"settings": {...}, "<workspace>": {"<aspect>": {...}, ...}, ...}; "Settings" is
// read as the settings key too.
struct WorkspaceConfig {
  Settings settings;
  std::map<std::string, AspectMap> workspaces;

  bool operator==(const WorkspaceConfig&) const = default;
};

// "settings" and "Settings" name the settings in the JSON form and cannot name a workspace;
// the writers leave such a workspace out. Commands adding workspaces refuse these names.
bool is_reserved_workspace_name(std::string_view name);

}  // namespace halvo::config

HALVO_JSON_EXTERN_RECORD_OF(halvo::config, AspectConfig,
                            HALVO_FIELDS(hours, status, carryover, count_hours, count_plan, color));

HALVO_JSON_EXTERN_RECORD_OF(halvo::config, Settings,
                            field("daily_capacity_weekday", &C::daily_capacity_weekday).or_default(),
                            field("daily_capacity_weekend", &C::daily_capacity_weekend).or_default(),
                            field("minimum_chunk_hours", &C::minimum_chunk_hours).or_default(),
                            field("chunk_size", &C::chunk_size).or_default(),
                            field("max_chunk_per_task", &C::max_chunk_per_task).or_default());

// Read by hand: the settings first, whatever the key order, then the workspaces in the order met.
template <>
struct halvo::json::Codec<halvo::config::WorkspaceConfig> {
  using T = halvo::config::WorkspaceConfig;
  static ReadResult<T> read(const ValueIn& in);
  static ReadResult<T> read(TextIn& in);
  static void write(std::string& out, const T& x);
  static Value to_value(const T& x);
};
