#pragma once
// The commit options record: taken by the commit commands, served by the
// commit-message assistance. Only `api_key` may be absent when read.
#include <cstdint>
#include <optional>
#include <string>

#include "support/json/json.h"

namespace halvo::release {

struct CommitConfig {
  std::optional<std::string> api_key;
  std::string model;
  std::string input_language;
  std::string output_language;
  std::string commit_style;
  std::uint64_t max_length = 0;
  bool include_emojis = false;
  bool auto_stage = false;
  bool confirm_before_push = false;
  bool auto_detect_scope = false;
  bool auto_detect_commit_type = false;

  bool operator==(const CommitConfig&) const = default;
};

}  // namespace halvo::release

template <>
struct halvo::json::Record<halvo::release::CommitConfig> {
  using R = halvo::release::CommitConfig;
  static constexpr std::string_view name = "CommitConfig";
  static constexpr auto fields = std::make_tuple(
      HALVO_FIELD(R, api_key), HALVO_FIELD(R, model), HALVO_FIELD(R, input_language),
      HALVO_FIELD(R, output_language), HALVO_FIELD(R, commit_style),
      HALVO_FIELD(R, max_length), HALVO_FIELD(R, include_emojis),
      HALVO_FIELD(R, auto_stage), HALVO_FIELD(R, confirm_before_push),
      HALVO_FIELD(R, auto_detect_scope), HALVO_FIELD(R, auto_detect_commit_type));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::CommitConfig);
