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

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, CommitConfig,
                            HALVO_FIELDS(api_key, model, input_language, output_language, commit_style, max_length,
                                         include_emojis, auto_stage, confirm_before_push, auto_detect_scope,
                                         auto_detect_commit_type));
