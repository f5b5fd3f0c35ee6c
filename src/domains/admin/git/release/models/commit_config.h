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
      field("api_key", &R::api_key), field("model", &R::model), field("input_language", &R::input_language),
      field("output_language", &R::output_language), field("commit_style", &R::commit_style),
      field("max_length", &R::max_length), field("include_emojis", &R::include_emojis),
      field("auto_stage", &R::auto_stage), field("confirm_before_push", &R::confirm_before_push),
      field("auto_detect_scope", &R::auto_detect_scope), field("auto_detect_commit_type", &R::auto_detect_commit_type));
};
HALVO_JSON_EXTERN_RECORD(halvo::release::CommitConfig);
