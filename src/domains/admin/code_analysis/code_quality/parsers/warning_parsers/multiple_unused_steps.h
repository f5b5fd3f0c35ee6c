#pragma once
// The family of the grouped "multiple ... are never used" warning (methods, associated
// items): the names come from the public functions the block quotes. One row of the
// table in multiple_unused_steps.cpp per kind, read by the family's steps there.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::code_quality {

class RustWarningParser;

struct MultipleUnusedKind {
  std::string_view kind;          // kind id
  std::string_view message;       // fixed message
  std::string_view metadata_key;  // "method_names"
  std::vector<std::string_view> patterns;  // rule B, no groups
  std::vector<HintRule> hints;

  static const std::vector<MultipleUnusedKind>& table();
  const std::vector<std::string_view>& pattern_texts() const { return patterns; }
  std::optional<CodeIssue> parse(const RustWarningParser& parser, std::string_view line,
                                 std::optional<std::string_view> context) const;
};

}  // namespace halvo::code_quality
