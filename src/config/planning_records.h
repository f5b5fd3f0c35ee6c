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

template <>
struct halvo::json::Record<halvo::config::AspectConfig> {
  using T = halvo::config::AspectConfig;
  static constexpr std::string_view name = "AspectConfig";
  static constexpr auto fields = std::make_tuple(field("hours", &T::hours), field("status", &T::status),
                                                 field("carryover", &T::carryover), field("count_hours", &T::count_hours),
                                                 field("count_plan", &T::count_plan), field("color", &T::color));
};
HALVO_JSON_EXTERN_RECORD(halvo::config::AspectConfig);

template <>
struct halvo::json::Record<halvo::config::Settings> {
  using T = halvo::config::Settings;
  static constexpr std::string_view name = "Settings";
  static constexpr auto fields = std::make_tuple(
      field("daily_capacity_weekday", &T::daily_capacity_weekday).or_default(),
      field("daily_capacity_weekend", &T::daily_capacity_weekend).or_default(),
      field("minimum_chunk_hours", &T::minimum_chunk_hours).or_default(),
      field("chunk_size", &T::chunk_size).or_default(),
      field("max_chunk_per_task", &T::max_chunk_per_task).or_default());
};
HALVO_JSON_EXTERN_RECORD(halvo::config::Settings);

// Read by hand: the settings first, whatever the key order, then the workspaces in the order met.
template <>
struct halvo::json::Codec<halvo::config::WorkspaceConfig> {
  using T = halvo::config::WorkspaceConfig;
  static ReadResult<T> read(const ValueIn& in);
  static ReadResult<T> read(TextIn& in);
  static void write(std::string& out, const T& x);
  static Value to_value(const T& x);
};
