#pragma once
// The family of type-checker errors decided by their patterns alone: when one matches
// the line, an issue with the line as its message and the kind's fixed suggestions,
// and more where the block holds given words. One row of the table in
// typescript_gated_steps.cpp per kind, read by the family's steps there.
#include <optional>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parser.h"

namespace halvo::code_quality {

struct TypeScriptGatedKind {
  std::string_view kind;  // kind id
  TypeScriptKind texts;
  std::vector<std::string_view> patterns;
  SharedList suggestions;               // held once, shared by all issues of the kind
  std::vector<TypeScriptHint> hints{};  // after the fixed suggestions

  static const std::vector<TypeScriptGatedKind>& table();
  const std::vector<std::string_view>& pattern_texts() const { return patterns; }
  std::optional<CodeIssue> parse(const TypeScriptParser& parser, std::string_view text,
                                 std::optional<std::string_view> context) const;
};

}  // namespace halvo::code_quality
