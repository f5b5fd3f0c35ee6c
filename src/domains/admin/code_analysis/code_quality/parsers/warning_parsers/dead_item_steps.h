#pragma once
// The family of one unused item named in backticks (trait, type alias, struct, static):
// the name, the first line with the item's keyword, and hints. One row of the table in
// dead_item_steps.cpp per kind, read by the family's steps there.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::code_quality {

class RustWarningParser;

struct DeadItemKind {
  std::string_view kind;          // kind id
  std::string_view keyword;       // code line: first line holding it
  std::string_view also;          // when not empty, the code line must hold this too
  std::string_view message;       // fixed message
  std::string_view metadata_key;  // "trait_name"
  std::vector<std::string_view> patterns;  // rule A: group 1 is the name
  std::vector<HintRule> hints;

  static const std::vector<DeadItemKind>& table();
  const std::vector<std::string_view>& pattern_texts() const { return patterns; }
  std::optional<CodeIssue> parse(const RustWarningParser& parser, std::string_view line,
                                 std::optional<std::string_view> context) const;
};

}  // namespace halvo::code_quality
