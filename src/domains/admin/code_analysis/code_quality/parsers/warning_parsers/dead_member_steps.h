#pragma once
// The family of unused impl members (associated items, methods, associated functions):
// names from the header, a fn line, hints and a name suggestion. One row of the table in
// dead_member_steps.cpp per kind, read by the family's steps there.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::code_quality {

class RustWarningParser;

struct DeadMemberKind {
  std::string_view kind;             // kind id
  std::string_view noun;             // "Method"
  std::string_view metadata_key;     // "method_names"
  std::string_view name_suggestion;  // "Consider removing unused method(s): "
  // Rule B: a pattern with one group holds the names in backticks, one with more
  // groups a name in each.
  std::vector<std::string_view> patterns;
  std::vector<HintRule> hints;

  static const std::vector<DeadMemberKind>& table();
  const std::vector<std::string_view>& pattern_texts() const { return patterns; }
  std::optional<CodeIssue> parse(const RustWarningParser& parser, std::string_view line,
                                 std::optional<std::string_view> context) const;
};

}  // namespace halvo::code_quality
