#pragma once
// The family of the "<item> `name` is never used" warnings (constants, functions): one
// row of the table in never_used_steps.cpp per kind, read by the family's steps there.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::code_quality {

class RustWarningParser;

struct NeverUsedKind {
  std::string_view kind;          // kind id
  std::string_view keyword;       // source-line keyword
  std::string_view noun;          // "Constant"
  std::string_view metadata_key;  // "constant_name"
  std::vector<std::string_view> patterns;  // rule A: group 1 is the name
  std::vector<HintRule> hints;

  static const std::vector<NeverUsedKind>& table();
  const std::vector<std::string_view>& pattern_texts() const { return patterns; }
  std::optional<CodeIssue> parse(const RustWarningParser& parser, std::string_view line,
                                 std::optional<std::string_view> context) const;
};

}  // namespace halvo::code_quality
